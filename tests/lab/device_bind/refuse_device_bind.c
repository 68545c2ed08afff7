/* A stand-in for a system that refuses to tie TCP sockets to a device.
 * Preloaded into a test program, it answers setsockopt(SO_BINDTODEVICE) on a stream socket with
 * -1 EPERM and passes every other call on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <sys/socket.h>

typedef int (*setsockopt_fn)(int, int, int, const void *, socklen_t);

int setsockopt(int fd, int level, int name, const void *value, socklen_t length)
{
    static setsockopt_fn real;
    if (real == NULL)
        real = (setsockopt_fn)dlsym(RTLD_NEXT, "setsockopt");
    if (level == SOL_SOCKET && name == SO_BINDTODEVICE) {
        int type = 0;
        socklen_t size = sizeof type;
        /* Datagram sockets are left alone: the discovery's own refusal is tested elsewhere. */
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM) {
            errno = EPERM;
            return -1;
        }
    }
    return real(fd, level, name, value, length);
}
