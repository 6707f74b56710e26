#ifndef NUBESKO_EMU_NETWORKSTANDIN_H
#define NUBESKO_EMU_NETWORKSTANDIN_H

#include <memory>
#include <string>
#include <vector>

class DescriptorWatch;

// A real HTTP server on the loopback interface (cpp-httplib), started by the emulator on
// request, that serves the sample pictures under network profiles, so that the user's own
// download command (curl, wget) meets a slow or broken network as it would in the field:
//
//   normal       every picture at once
//   gprs, edge,  the first byte after the profile's latency, the body at its bandwidth
//   3g
//   offline      nothing listens: the connection is refused
//   unresolved   the server as normal, the address a name that never resolves (.invalid)
//   404, 500     that status and a short text, no picture
//   short        the full length announced, half the body sent, the connection closed
//   stall        the headers and a little of the body, then nothing until the client gives
//                up or the profile changes
//   login-page   200 and an HTML login page where the picture should be
//
// It listens on 127.0.0.1 only, on a port the system picks. A request names a picture by its
// file name (/cloud.png); anything else is a 404. The server's threads never touch the
// emulator's state: what it served is queued and said from the event loop ("network: ...").
class NetworkStandIn
{
public:
    enum class Profile { Normal, Gprs, Edge, ThreeG, Offline, Unresolved, NotFound, ServerError, Short, Stall, LoginPage };

    // `pictures` is the directory the pictures are served from.
    explicit NetworkStandIn(const std::string& pictures);
    ~NetworkStandIn();
    NetworkStandIn(const NetworkStandIn&) = delete;
    NetworkStandIn& operator=(const NetworkStandIn&) = delete;

    // Listens (again, on the same port where it can) unless the profile is offline. False
    // with *error set when it cannot.
    bool setProfile(Profile profile, std::string* error);
    Profile profile() const;
    int port() const { return m_port; }
    // The address of a picture under the current profile: http://127.0.0.1:PORT/NAME, or the
    // unresolvable name's for `unresolved`.
    std::string urlFor(const std::string& picture) const;

    static bool profileNamed(const std::string& name, Profile* profile);
    static const char* nameOf(Profile profile);
    // Every profile's name, and all of them as "normal, gprs, edge, ..." for a usage line.
    static std::vector<const char*> profileList();
    static std::string profileNames();
    // The host of the address `unresolved` gives.
    static const char* const kUnresolvedHost;

private:
    struct Shared;
    bool listen(std::string* error);
    void stop();
    void drain();

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<DescriptorWatch> m_watch;
    int m_port { 0 };
};

#endif
