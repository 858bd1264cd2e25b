#pragma once
// 写真からメモを作る on a camera card of camera-like photos, for pelio_bench:
// the scan (dates read, grouped, proposals shown) and the scan with every
// thumbnail made, beside exiv2 reading DateTimeOriginal of the same files;
// the longest stall of the event loop meanwhile; registering 30 memos of five
// photos into the notebook beside 30 editor saves; and the peak memory.
#include "bench_pictures.h"

#include <QString>

#include <vector>

namespace bench_import {

std::vector<bench_pictures::row> measure(const QString& app_dir, int runs, int photos);

// The child process of the memory figure: reads the card at `card` into
// proposals against the notebook at `app_dir`, shows every proposal's
// thumbnails and prints its peak resident size in kB.
constexpr const char* memory_child_option = "--import-memory-child";
int memory_child(const QString& card, const QString& app_dir);

} // namespace bench_import
