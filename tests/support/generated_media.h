#pragma once
// Media files generated at run time with GStreamer, for tests of the media interface.

#include <QString>

namespace quorvane::test {

// Runs a pipeline description that ends in "filesink name=out" to its end, writing to path.
// Returns false (with a note on stderr) when the pipeline fails.
bool generateMedia(const char* description, const QString& path);

bool writeWav(const QString& path, double seconds);  // 8 kHz mono sine
bool writeMp3(const QString& path, double seconds);
bool writeMpegVideo(const QString& path, int frames);  // MPEG-1 system stream, 25 frames/s

}  // namespace quorvane::test
