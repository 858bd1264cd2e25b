#pragma once
// Decode-level figures of the picture engine on camera-like photos, for
// pelio_bench: time to the first and the final picture through the loader,
// the longest stall of the event loop meanwhile, a cache hit, and the peak
// memory of a decode, each beside djpeg on the same file.
#include "bench_figure.h"
#include "camera_photos.h"

#include <QString>

#include <vector>

namespace bench_pictures {

using row = bench::figure;

std::vector<row> measure(const QString& app_dir, int runs, int memory_runs);

// The camera-like photo of that kind in the notebook, or written once for the run.
QString photo_path(const QString& app_dir, const camera_photos::photo_kind& kind);

// The child process of the memory figures: decodes `path` (natural or fitted)
// and prints its peak resident size in kB; "-" decodes nothing.
constexpr const char* memory_child_option = "--picture-memory-child";
int memory_child(const QString& path, bool natural);

// This process's peak resident size in kB (VmHWM: getrusage's ru_maxrss would
// carry a parent's peak across an exec), or -1.
long peak_resident_kb();

} // namespace bench_pictures
