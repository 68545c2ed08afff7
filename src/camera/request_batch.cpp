// The batch's engine on libcurl's multi interface, watched by the main loop, one trace per camera.
#include "camera/request_batch.h"

#include <curl/curl.h>

#include <glibmm/main.h>

#include <iostream>
#include <map>
#include <sstream>

#include "camera/curlobject.h"
#include "utils/i18n.h"
#include "utils/main_loop_wait.h"
#include "utils/program_ending.h"

namespace {

// Points the standard output's stream at a camera's own trace while its requests are prepared
// or answered, so that cameras asked side by side do not mix their lines.
class TraceInto {
public:
    // Swaps the trace's buffer into std::cout and keeps the one it replaced; the destructor puts
    // that one back, so every way out of the enclosing block, a return included, restores the
    // standard output.
    explicit TraceInto(std::ostringstream& trace) : saved_(std::cout.rdbuf(trace.rdbuf())) {}
    ~TraceInto() { std::cout.rdbuf(saved_); }
    TraceInto(const TraceInto&) = delete;
    TraceInto& operator=(const TraceInto&) = delete;

private:
    std::streambuf* saved_;
};

// Lets the multi handle live in a unique_ptr, so resetting it calls curl_multi_cleanup.
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

}  // namespace

// One Camera per sequence, in the order given, and one multi handle whose socket and timer
// callbacks become GLib sources; each finished transfer is read in act, recorded on its camera,
// and that camera advanced.
struct RequestBatch::Engine {
    struct Camera {
        RequestSequence steps;
        // Its size is the index of the next step: step k is handed the answers of steps 0 to k-1.
        std::vector<corvexPacket> answers;
        // The request in flight, empty while none is; transferEnded finds the camera by comparing
        // its transport's handle.
        std::optional<PreparedRequest> current;
        std::ostringstream trace;
        bool ended = false;
        // Its last request got no answer: nothing more is asked.
        bool unanswered = false;
    };

    std::vector<Camera> cameras;
    // Counts cameras whose sequence has ended; answered() reports it.
    std::size_t endedCount = 0;
    bool cancelled = false;
    std::function<void()> onChange;
    std::unique_ptr<CURLM, MultiCleanup> multi;
    // One IO watch per socket the library asked about, keyed by that socket.
    std::map<curl_socket_t, sigc::connection> watches;
    sigc::connection timer;

    explicit Engine(std::vector<RequestSequence> sequences) : cameras(sequences.size())
    {
        for (std::size_t i = 0; i < sequences.size(); ++i)
            cameras[i].steps = std::move(sequences[i]);
    }

    ~Engine() { stop(); }

    void begin()
    {
        // When curl_multi_init fails, multi stays null and advance records each request as unsent,
        // so every sequence still runs to its end.
        multi.reset(curl_multi_init());
        if (multi) {
            curl_multi_setopt(multi.get(), CURLMOPT_SOCKETFUNCTION, &Engine::onSocket);
            curl_multi_setopt(multi.get(), CURLMOPT_SOCKETDATA, this);
            curl_multi_setopt(multi.get(), CURLMOPT_TIMERFUNCTION, &Engine::onTimer);
            curl_multi_setopt(multi.get(), CURLMOPT_TIMERDATA, this);
        }
        for (std::size_t i = 0; i < cameras.size(); ++i)
            advance(i);
    }

    // Sends the camera's next request, or ends its sequence.
    void advance(std::size_t index)
    {
        Camera& camera = cameras[index];
        // A program that has begun to end sends no further request: the camera stays unanswered,
        // as on Cancel, and the batch says it was cancelled.
        if (program_ending() && !camera.ended) {
            cancelled = true;
            if (onChange)
                onChange();
            return;
        }
        {
            TraceInto into(camera.trace);
            while (!camera.ended) {
                std::optional<PreparedRequest> next;
                // After an unanswered request no step runs; a step that returns nothing also ends
                // the sequence.
                if (!camera.unanswered && camera.answers.size() < camera.steps.size())
                    next = camera.steps[camera.answers.size()](camera.answers);
                if (!next) {
                    camera.ended = true;
                    break;
                }
                CURL* handle = next->transport ? next->transport->Begin() : nullptr;
                // Only a request the multi handle accepted waits here; the rest get an empty
                // answer below and the loop asks the next step.
                if (handle != nullptr && multi && curl_multi_add_handle(multi.get(), handle) == CURLM_OK) {
                    camera.current = std::move(next);
                    return;
                }
                // Not sent (a refused address, no handle): an empty answer, and on to the next.
                camera.answers.push_back(finishRequest(*next, false));
            }
        }
        // Reached only when the sequence ended; the program-ending return above leaves the camera
        // neither ended nor counted.
        ++endedCount;
        if (onChange)
            onChange();
    }

    void transferEnded(CURL* handle, CURLcode result)
    {
        curl_multi_remove_handle(multi.get(), handle);
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            Camera& camera = cameras[i];
            if (!camera.current || camera.current->transport->handle() != handle)
                continue;
            {
                TraceInto into(camera.trace);
                // A redirect that NextHop accepts sends the same handle again; if it cannot be
                // re-added, the request finishes as CURLE_FAILED_INIT.
                if (camera.current->transport->NextHop(result)) {
                    if (curl_multi_add_handle(multi.get(), handle) == CURLM_OK)
                        return;
                    result = CURLE_FAILED_INIT;
                }
                const bool completed = camera.current->transport->Finish(result);
                // Set before advance, so a request that got no answer stops the camera's sequence
                // there.
                camera.unanswered = camera.current->transport->GaveNoAnswer();
                camera.answers.push_back(finishRequest(*camera.current, completed));
                camera.current.reset();
            }
            // Called after the trace block has closed, so standard output is restored before
            // advance swaps it again.
            advance(i);
            return;
        }
    }

    void readEnded()
    {
        int waiting = 0;
        // Reads until the queue is empty; only finished transfers matter here.
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &waiting)) {
            if (message->msg == CURLMSG_DONE)
                transferEnded(message->easy_handle, message->data.result);
        }
    }

    void act(curl_socket_t socket, int events)
    {
        if (!multi)
            return;
        int running = 0;
        curl_multi_socket_action(multi.get(), socket, events, &running);
        readEnded();
    }

    static int onSocket(CURL* /*easy*/, curl_socket_t socket, int what, void* data, void* /*socketData*/)
    {
        auto* self = static_cast<Engine*>(data);
        // Each call drops the socket's old watch first, so a changed set of events replaces it,
        // and CURL_POLL_REMOVE leaves none.
        const auto found = self->watches.find(socket);
        if (found != self->watches.end()) {
            found->second.disconnect();
            self->watches.erase(found);
        }
        if (what == CURL_POLL_REMOVE)
            return 0;
        // Errors and hang-ups are always watched and passed on as CURL_CSELECT_ERR, so a dropped
        // connection still reaches the library.
        Glib::IOCondition condition = Glib::IO_ERR | Glib::IO_HUP;
        if (what & CURL_POLL_IN)
            condition |= Glib::IO_IN;
        if (what & CURL_POLL_OUT)
            condition |= Glib::IO_OUT;
        self->watches[socket] = Glib::signal_io().connect(
            [self, socket](Glib::IOCondition ready) {
                int events = 0;
                if (ready & Glib::IO_IN)
                    events |= CURL_CSELECT_IN;
                if (ready & Glib::IO_OUT)
                    events |= CURL_CSELECT_OUT;
                if (ready & (Glib::IO_ERR | Glib::IO_HUP))
                    events |= CURL_CSELECT_ERR;
                self->act(socket, events);
                // The watch stays until the library changes or removes it, or stop disconnects it.
                return true;
            },
            socket, condition);
        return 0;
    }

    // The library asks to be called back after timeoutMs; -1 drops the timer. It may not be
    // called from inside this function, so even 0 goes through the main loop.
    static int onTimer(CURLM* /*multi*/, long timeoutMs, void* data)
    {
        auto* self = static_cast<Engine*>(data);
        // Only one timer exists at a time: each call replaces the one before.
        self->timer.disconnect();
        if (timeoutMs >= 0)
            self->timer = Glib::signal_timeout().connect(
                [self] {
                    self->act(CURL_SOCKET_TIMEOUT, 0);
                    // One shot: the library sets a new timer when it needs one.
                    return false;
                },
                static_cast<unsigned int>(timeoutMs));
        return 0;
    }

    // Removes every outstanding transfer and closes every connection; no source stays behind.
    void stop()
    {
        // Transfers leave the multi handle before it is cleaned up.
        for (Camera& camera : cameras) {
            if (camera.current && multi)
                curl_multi_remove_handle(multi.get(), camera.current->transport->handle());
            camera.current.reset();
        }
        multi.reset();
        for (auto& watch : watches)
            watch.second.disconnect();
        watches.clear();
        timer.disconnect();
    }
};

RequestBatch::RequestBatch(std::vector<RequestSequence> sequences)
    : engine_(std::make_unique<Engine>(std::move(sequences)))
{
}

RequestBatch::~RequestBatch() = default;

void RequestBatch::start(std::function<void()> onChange)
{
    // Stored before begin, since advance may call it while begin is still running.
    engine_->onChange = std::move(onChange);
    // Nothing is sent once the program has begun to end.
    if (program_ending()) {
        cancel();
        return;
    }
    engine_->begin();
}

void RequestBatch::cancel()
{
    // A batch for which done() holds keeps its state: cancelled() does not turn true.
    if (done())
        return;
    engine_->cancelled = true;
    engine_->stop();
}

std::size_t RequestBatch::size() const
{
    return engine_->cameras.size();
}

std::size_t RequestBatch::answered() const
{
    return engine_->endedCount;
}

bool RequestBatch::cancelled() const
{
    return engine_->cancelled;
}

bool RequestBatch::answered(std::size_t sequence) const
{
    return engine_->cameras.at(sequence).ended;
}

bool RequestBatch::unanswered(std::size_t sequence) const
{
    return engine_->cameras.at(sequence).unanswered;
}

const std::vector<corvexPacket>& RequestBatch::answers(std::size_t sequence) const
{
    return engine_->cameras.at(sequence).answers;
}

std::string RequestBatch::takeTrace(std::size_t sequence)
{
    // The stream is emptied, so the next call returns only lines written after this one.
    std::ostringstream& trace = engine_->cameras.at(sequence).trace;
    std::string text = trace.str();
    trace.str(std::string());
    return text;
}

bool runBatch(RequestBatch& batch, std::chrono::milliseconds limit)
{
    Utils::MainLoopWait wait;
    batch.start([&batch, &wait] {
        if (batch.done() || batch.cancelled())
            wait.finish();
    });
    // A batch can end inside start, before the wait runs: with no sequences, or every step
    // declining, onChange may already have fired.
    if (batch.done() || batch.cancelled())
        wait.finish();
    // True only when the wait reports success and the batch was not cancelled; otherwise the
    // outstanding transfers are removed and false is returned.
    if (wait.run(limit) && !batch.cancelled())
        return true;
    batch.cancel();
    return false;
}

std::string progressText(std::size_t cameras, std::size_t answered)
{
    // TRANSLATORS: the wait dialog while cameras are asked: "Asking 16 cameras: 12 answered"
    return fill(plural("Asking {1} camera: {2} answered", "Asking {1} cameras: {2} answered", cameras),
                std::to_string(cameras), std::to_string(answered));
}

// Two steps: the interface view, then the DNS request; with dnsOnlyAfterLogin an unauthorized
// first answer ends the sequence after one answer.
RequestSequence addressSettingsViews(const Glib::ustring& address, const Glib::ustring& user,
                                     const Glib::ustring& password, bool dnsOnlyAfterLogin)
{
    return {
        [=](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
            return prepareCorvexData(kInterfaceView, address, user, password);
        },
        [=](const std::vector<corvexPacket>& answers) -> std::optional<PreparedRequest> {
            if (dnsOnlyAfterLogin && !isAuthorized(answers.at(0).code))
                return std::nullopt;
            return prepareGetCorvexDNS(address, user, password);
        },
    };
}
