/*
 * Serves picture files over HTTP on the loopback, shaping each response by the current profile:
 * delayed, throttled, cut short, stalled, or replaced by an error or a login page. Setting a
 * profile starts the server, or stops it for offline; the requests run on the server's own
 * threads. Those threads share one state object with the owner, where the profile and the stop
 * flag are atomic and the transcript lines sit behind a mutex. Each line queued there is followed
 * by a byte in a pipe, which wakes the event loop to say it.
 */
#include "framework/NetworkStandIn.h"

#include "framework/CallBudget.h"
#include "framework/DescriptorWatch.h"
#include "system/InputFile.h"
#include "system/Transcript.h"

#include <httplib.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// One row per profile. The name serves both for parsing a profile and for the transcript.
struct Condition
{
    NetworkStandIn::Profile profile;
    const char* name;
    int latencyMs;            // before the first byte
    long long bytesPerSecond; // 0: as fast as the loopback goes
};

// GPRS, EDGE and 3G as a phone of the time met them on a good day: round trip and downlink.
const Condition kConditions[] = {
    { NetworkStandIn::Profile::Normal, "normal", 0, 0 },
    { NetworkStandIn::Profile::Gprs, "gprs", 600, 40000 / 8 },
    { NetworkStandIn::Profile::Edge, "edge", 300, 200000 / 8 },
    { NetworkStandIn::Profile::ThreeG, "3g", 120, 1500000 / 8 },
    { NetworkStandIn::Profile::Offline, "offline", 0, 0 },
    { NetworkStandIn::Profile::Unresolved, "unresolved", 0, 0 },
    { NetworkStandIn::Profile::NotFound, "404", 0, 0 },
    { NetworkStandIn::Profile::ServerError, "500", 0, 0 },
    { NetworkStandIn::Profile::Short, "short", 0, 0 },
    { NetworkStandIn::Profile::Stall, "stall", 0, 0 },
    { NetworkStandIn::Profile::LoginPage, "login-page", 0, 0 },
};

const Condition& conditionOf(NetworkStandIn::Profile profile)
{
    for (const Condition& c : kConditions) {
        if (c.profile == profile)
            return c;
    }
    // A profile without a row falls back to the first, so normal has to stay at the top of the
    // table.
    return kConditions[0];
}

// A stalled body is held at most this long, so that a client without a timeout of its own
// does not hang a run for ever.
constexpr int kStallLimitMs = 120000;
// Larger pictures than the samples are no picture of ours.
constexpr size_t kMaxPicture = 4 * 1024 * 1024;

const char kLoginPage[] = "<!DOCTYPE html>\n<html><head><title>Sign in to continue</title></head>\n"
                          "<body><h1>Sign in</h1><p>This network needs you to sign in before you can use it.</p>\n"
                          "<form method=\"post\" action=\"/login\"><input name=\"user\"><input name=\"password\" "
                          "type=\"password\"><button>Sign in</button></form></body></html>\n";

std::string seconds(Clock::time_point since)
{
    char text[32];
    snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(Clock::now() - since).count());
    return text;
}

// A picture's name as a request may give it: one plain file name, nothing that leads out.
bool isPictureName(const std::string& name)
{
    // Refusing a leading dot rules out "." and ".."; a slash fails the character test below.
    if (name.empty() || name.size() > 64 || name[0] == '.')
        return false;
    for (char c : name) {
        // The cast matters: isalnum() is undefined for negative values, which a plain char can
        // hold.
        if (!(isalnum((unsigned char)c) || c == '.' || c == '-' || c == '_'))
            return false;
    }
    return true;
}

} // namespace

const char* const NetworkStandIn::kUnresolvedHost = "weather.nubesko.invalid";

// Held by shared_ptr, because the route handler keeps a reference of its own.
struct NetworkStandIn::Shared
{
    std::string pictures;
    std::atomic<Profile> profile { Profile::Normal };
    std::atomic<bool> stopping { false };
    std::unique_ptr<httplib::Server> server;
    std::thread thread;

    std::mutex mutex;
    std::deque<std::string> lines;
    int wake[2] { -1, -1 };

    // From the server's threads: said by the loop.
    void tell(const std::string& line)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        }
        // Written after the line is queued, so a woken loop finds it. The pipe does not block: if
        // it is full the byte is dropped, but those already waiting wake the loop anyway.
        const char byte = 1;
        (void)!write(wake[1], &byte, 1);
    }

    void serve(const httplib::Request& request, httplib::Response& response);
};

void NetworkStandIn::Shared::serve(const httplib::Request& request, httplib::Response& response)
{
    const Clock::time_point start = Clock::now();
    // Read once, so a profile change halfway does not mix two behaviours in one response; only the
    // stall loop looks again.
    const Profile now = profile.load();
    const Condition& condition = conditionOf(now);
    const std::string name = request.matches.size() > 1 ? std::string(request.matches[1]) : std::string();
    const std::string what = "network: " + request.method + " " + request.path + " under " + condition.name + ": ";
    // httplib sends nothing until this handler returns, so the sleep delays the status line too,
    // also for a picture that turns out to be missing.
    if (condition.latencyMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(condition.latencyMs));
    if (now == Profile::NotFound || now == Profile::ServerError) {
        response.status = now == Profile::NotFound ? 404 : 500;
        response.set_content(now == Profile::NotFound ? "not found\n" : "internal server error\n", "text/plain");
        tell(what + std::to_string(response.status) + ", no picture, " + seconds(start));
        return;
    }
    if (now == Profile::LoginPage) {
        response.set_content(kLoginPage, "text/html");
        tell(what + "200, a login page (" + std::to_string(sizeof kLoginPage - 1) + " bytes of HTML) in place of the picture, "
             + seconds(start));
        return;
    }
    std::string body;
    std::string why;
    InputFile file;
    // The name is checked before it is joined to the directory, so a refused name never reaches
    // the file system.
    if (!isPictureName(name) || !file.open(pictures + "/" + name, kMaxPicture, &why) || !file.readAll(&body, &why)) {
        response.status = 404;
        response.set_content("no such picture\n", "text/plain");
        tell(what + "404, no picture " + name + " here, " + seconds(start));
        return;
    }
    // The provider runs after serve() has returned, so the body and the sent count live on the
    // heap, shared with the lambdas.
    auto shared = std::make_shared<std::string>(std::move(body));
    const size_t size = shared->size();
    const long long rate = condition.bytesPerSecond;
    auto sent = std::make_shared<size_t>(0);
    response.set_content_provider(
        size, "image/png",
        [this, shared, sent, now, rate](size_t offset, size_t length, httplib::DataSink& sink) {
            size_t chunk = length;
            // For a 10000-byte picture, short cuts at 5000 and stall at 512; for a 1000-byte one,
            // stall cuts at 250.
            if (now == Profile::Short || now == Profile::Stall) {
                // Half the body (short) or a little of it (stall), then the break.
                const size_t cut = now == Profile::Short ? shared->size() / 2 : std::min<size_t>(512, shared->size() / 4);
                if (offset >= cut) {
                    if (now == Profile::Short)
                        return false;
                    const Clock::time_point stalled = Clock::now();
                    // Polled every 50 ms, so that stop() or a change of profile ends the stall
                    // promptly.
                    while (!stopping && profile.load() == Profile::Stall && sink.is_writable()
                           && Clock::now() - stalled < std::chrono::milliseconds(kStallLimitMs))
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    return false;
                }
                chunk = std::min(chunk, cut - offset);
            }
            // Under gprs the rate is 5000 bytes a second, so each round sends at most 500 bytes
            // after sleeping 100 ms. The lower bound of 1 keeps a tiny rate from giving empty
            // chunks.
            if (rate > 0) {
                // A tenth of a second's worth at a time, each after its time.
                chunk = std::min<size_t>(chunk, size_t(std::max<long long>(1, rate / 10)));
                std::this_thread::sleep_for(std::chrono::microseconds(chunk * 1000000 / size_t(rate)));
            }
            // Checking the flag on each chunk lets stop() break off a slow transfer instead of
            // waiting for the whole body.
            if (stopping || !sink.write(shared->data() + offset, chunk))
                return false;
            *sent += chunk;
            return true;
        },
        [this, what, start, sent, size, now](bool success) {
            std::string line = what + "200, " + sizeText((long long)*sent) + " of " + sizeText((long long)size);
            if (success)
                line += " sent";
            else if (now == Profile::Short)
                line += " sent, then the connection closed";
            else if (now == Profile::Stall)
                line += " sent, then nothing until the client gave up";
            else
                line += " sent before the client went away";
            tell(line + ", " + seconds(start));
        });
}

NetworkStandIn::NetworkStandIn(const std::string& pictures)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->pictures = pictures;
    // Non-blocking reads let drain() stop at an empty pipe. Without a pipe there is no watch, and
    // queued lines wait for the destructor.
    if (pipe2(m_shared->wake, O_CLOEXEC | O_NONBLOCK) == 0)
        m_watch.reset(new DescriptorWatch(m_shared->wake[0], [this] { drain(); }));
}

// The order matters: stop() joins the threads so no more lines come, drain() says the last ones,
// and the watch goes before its descriptor is closed.
NetworkStandIn::~NetworkStandIn()
{
    stop();
    drain();
    m_watch.reset();
    for (int fd : m_shared->wake) {
        if (fd >= 0)
            close(fd);
    }
}

void NetworkStandIn::drain()
{
    char bytes[64];
    // The pipe is emptied before the queue is taken. The other way round, a line queued in between
    // could lose its wake-up byte and stay unsaid.
    while (read(m_shared->wake[0], bytes, sizeof bytes) > 0) {
    }
    std::deque<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        lines.swap(m_shared->lines);
    }
    // Said outside the lock, so the server's threads need not wait for the output.
    for (const std::string& line : lines)
        say("%s", line.c_str());
}

bool NetworkStandIn::listen(std::string* error)
{
    Shared& s = *m_shared;
    // A change between two listening profiles keeps the server and its port; serve() picks up the
    // new profile on the next request.
    if (s.server)
        return true;
    std::unique_ptr<httplib::Server> server(new httplib::Server);
    std::shared_ptr<Shared> shared = m_shared;
    // Matches a single path component, which becomes matches[1]: "/cloud.png" gives "cloud.png".
    server->Get(R"(/([^/]*))", [shared](const httplib::Request& request, httplib::Response& response) {
        shared->serve(request, response);
    });
    // The port of before where it is free, so that a URL already written stays good.
    int port = m_port;
    if (port == 0 || !server->bind_to_port("127.0.0.1", port))
        port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        *error = "network: cannot listen on 127.0.0.1";
        return false;
    }
    m_port = port;
    // An earlier stop() leaves the flag set, and every body would break off at once if the thread
    // started before it was cleared.
    s.stopping = false;
    s.server = std::move(server);
    // The bare pointer stays valid because stop() joins the thread before it destroys the server.
    httplib::Server* running = s.server.get();
    s.thread = std::thread([running] { running->listen_after_bind(); });
    return true;
}

void NetworkStandIn::stop()
{
    Shared& s = *m_shared;
    if (!s.server)
        return;
    // Raised before the join, which would otherwise wait for stalled and throttled bodies to
    // finish.
    s.stopping = true;
    s.server->stop();
    if (s.thread.joinable())
        s.thread.join();
    // Also drops the handler's reference to the shared state, which would otherwise keep itself
    // alive in a cycle.
    s.server.reset();
}

bool NetworkStandIn::setProfile(Profile profile, std::string* error)
{
    // Stored before listening, so the first request already meets the new profile; it stays set
    // even if listen() fails.
    m_shared->profile = profile;
    if (profile == Profile::Offline) {
        stop();
        return true;
    }
    return listen(error);
}

NetworkStandIn::Profile NetworkStandIn::profile() const
{
    return m_shared->profile.load();
}

std::string NetworkStandIn::urlFor(const std::string& picture) const
{
    const bool unresolved = profile() == Profile::Unresolved;
    // While offline the last port is still given, so the address is well formed but refused.
    // Before the first successful listen the port is 0.
    return std::string("http://") + (unresolved ? kUnresolvedHost : "127.0.0.1") + ":" + std::to_string(m_port) + "/" + picture;
}

// The match is exact and case-sensitive; *profile is left untouched when no name fits.
bool NetworkStandIn::profileNamed(const std::string& name, Profile* profile)
{
    for (const Condition& c : kConditions) {
        if (name == c.name) {
            *profile = c.profile;
            return true;
        }
    }
    return false;
}

const char* NetworkStandIn::nameOf(Profile profile)
{
    return conditionOf(profile).name;
}

std::vector<const char*> NetworkStandIn::profileList()
{
    std::vector<const char*> names;
    for (const Condition& c : kConditions)
        names.push_back(c.name);
    return names;
}

std::string NetworkStandIn::profileNames()
{
    std::string names;
    for (const char* name : profileList())
        names += std::string(names.empty() ? "" : ", ") + name;
    return names;
}
