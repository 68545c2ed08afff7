/* Faults a test provokes inside the wizard: an X protocol error or an abort, on a signal.
 * Loaded into it with LD_PRELOAD by the test only: after SIGUSR1 the next check of the
 * display's queue sends a request the X server refuses (a protocol error, which the toolkit
 * answers by ending the process), after SIGUSR2 it aborts, as an uncaught exception would. The signal only marks the fault; it happens in the
 * main loop, where such faults come from.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

typedef struct _XDisplay Display;

/* A pixmap no client made: freeing it is a BadPixmap error. */
#define NO_SUCH_PIXMAP 0x1ul

static volatile sig_atomic_t wanted;

static void mark(int number)
{
    wanted = number;
}

__attribute__((constructor)) static void listen_for_faults(void)
{
    /* The faults are wanted: no core file of them is left behind. */
    const struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    struct sigaction action = {.sa_handler = mark};
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, NULL);
    sigaction(SIGUSR2, &action, NULL);
}

/* The toolkit asks this on every turn of its main loop, and again after a signal wakes it. */
int XPending(Display *display)
{
    int (*real)(Display *) = (int (*)(Display *))dlsym(RTLD_NEXT, "XPending");
    if (wanted == SIGUSR2)
        abort();
    if (wanted == SIGUSR1) {
        wanted = 0;
        int (*free_pixmap)(Display *, unsigned long) =
            (int (*)(Display *, unsigned long))dlsym(RTLD_DEFAULT, "XFreePixmap");
        int (*sync)(Display *, int) = (int (*)(Display *, int))dlsym(RTLD_DEFAULT, "XSync");
        free_pixmap(display, NO_SUCH_PIXMAP);
        sync(display, 0);
    }
    return real(display);
}
