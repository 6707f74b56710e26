#ifndef NUBESKO_BENCH_PEERS_PEERS_H
#define NUBESKO_BENCH_PEERS_PEERS_H

// The peers: what a developer would write instead of the weather view with another toolkit,
// doing the view's work on the same PNG files. Built only against the toolkits' own headers,
// never with the platform's (whose headers have the same names), and run as a child process
// of nubesko-bench (peers_main.cpp says how).

#include <memory>
#include <string>

enum class PeerOperation {
    Paint,             // the widget's paint event for an exposed rectangle
    RefreshPicture,    // weather.png decoded and laid over the background, the update line, the full paint
    RefreshBackground, // the wallpaper's region copied, back.png laid over it, then RefreshPicture
};

class Peer
{
public:
    virtual ~Peer() = default;
    // A shown widget of w × h over the files in `dir` (weather.png, back.png, and
    // wallpaper.png: the wallpaper's region under the widget), refreshed once and checked.
    virtual bool prepare(int w, int h, const std::string& dir, std::string* error) = 0;
    // For Paint, the exposed rectangle; the refreshes paint the whole widget.
    virtual void run(PeerOperation operation, int x, int y, int w, int h) = 0;
};

// The update line's text, as the view shows it after activation has reset the status file.
constexpr const char kPeerUpdateLine[] = "Update: 00:00:00_00/00/0000";

#ifdef NUBESKO_PEER_QT5
std::unique_ptr<Peer> makeQt5Peer(int* argc, char** argv);
#endif
#ifdef NUBESKO_PEER_CAIRO
std::unique_ptr<Peer> makeCairoPeer();
#endif

#endif
