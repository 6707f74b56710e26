#ifndef NUBESKO_BENCH_PEERS_H
#define NUBESKO_BENCH_PEERS_H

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
// Stops the child and removes the pictures written for it.
void endPeers();

#endif
