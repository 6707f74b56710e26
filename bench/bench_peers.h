#ifndef NUBESKO_BENCH_PEERS_H
#define NUBESKO_BENCH_PEERS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Registers the peers' benchmarks (bench_peers.cpp) when nubesko-bench-peers is beside this
// program: BM_Peer<Name>Paint/w:20/h:20, BM_Peer<Name>PaintFull, BM_Peer<Name>RefreshPicture
// and BM_Peer<Name>RefreshBackground at 200 × 100 and 240 × 320, for each peer it was built
// with. Their time is the child's CPU time, reported as manual (real) time.
void registerPeerBenchmarks();
// The peers registered ("qt5", "cairo"), and the start of their benchmarks' names.
const std::vector<std::string>& peerNames();
std::string peerBenchmarkPrefix(const std::string& peer);
// The instructions of one run of a peer's operation (paint20, paintFull, refreshPicture,
// refreshBackground) on a widget of w × h, counted in the child as countrun.h counts and
// named `name` there; empty without a counter.
bool countInPeer(const std::string& peer, const std::string& operation, int w, int h, const std::string& name,
                 std::optional<uint64_t>* count, std::string* error);
// Stops the child and removes the pictures written for it.
void endPeers();

#endif
