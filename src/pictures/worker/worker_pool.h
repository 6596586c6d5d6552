#pragma once
// Picture loading for the windows, in decoding workers: the loader's two stages with the same
// results and error numbers, but every byte of a picture file is read in a locked-down worker
// process. This process only opens the file (53 when it is missing, 481 when it is not a
// readable file) and hands the descriptor over; anything the worker refuses, or a worker that
// crashes, is killed or takes longer than 10 s, gives 481, and a fresh worker takes over.
//
// Two workers, one for each core: the window's picture and the slideshow's next one decode at
// the same time. QUORVANE_DECODE_IN_PROCESS=1 decodes in this process instead, for debugging.

#include <sys/types.h>

#include <QRect>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "pictures/animation/animation_batch.h"
#include "pictures/metadata/picture_facts.h"
#include "platform/picture.h"

namespace quorvane::worker_pool {

// Starts the workers in the background, so that the first picture finds them ready. Later calls
// start only workers that are not running.
void start();

// As picture_loader::open and picture_loader::decode, with `cancelled` as decodeRegion takes it.
Picture open(const QString& path);
bool decode(Picture& picture, QSize shown, QSize visible = {},
            const std::atomic<bool>* cancelled = nullptr);

// As picture_loader::decodeRegion. Callable from any thread, several at once: each request
// waits for an idle worker. A caller that may no longer need the pixels (a zoomed view that
// moved on, a step that a newer one overtook) passes `cancelled`: once it is set, a request that
// has not started decoding gives up without decoding, before its file is opened or as soon as a
// worker is free for it, and one that started ends between two rows of a streamed format (a
// whole-frame decoder runs to its end). Either returns false with picture untouched. True when
// the pixels were decoded.
bool decodeRegion(Picture& picture, QRect region, QSize out,
                  const std::atomic<bool>* cancelled = nullptr);

// The frames of the animation at path from `first` on at `shown`, within `budgetBytes`,
// showing `region` of the canvas, or all of it when empty (pictures::nextFrames). Animations use
// only the second worker, so that a still picture opened meanwhile never waits for them while the
// first is free. A batch from beyond a frame that cannot be composed is empty and ends the
// animation. Throws VbError 481 when the file is no animation or its first frame cannot be
// composed.
pictures::AnimationBatch frames(const QString& path, QSize shown, int first, qint64 budgetBytes,
                                QRect region = {});

// What the picture file at path says about itself (its metadata, format and colours, a thumbnail
// PNG's texts), read from
// the file's descriptor in a third worker of its own, started on the first call, so that it never
// waits for a decode. Throws VbError 53 or 481 as open() does.
pictures::PictureFacts facts(const QString& path);

// Whether decoding runs in this process: QUORVANE_DECODE_IN_PROCESS=1 at start, or as set.
bool inProcess();
// Decoding in this process or in the workers from now on. For measurements.
void setInProcess(bool inProcess);

// Called before each picture's decode that decode() and decodeRegion() ask for, on the thread
// that asks: a seam for test programs, which hold decodes with it to make them long. None by
// default; set it before the first decode.
void setBeforeDecode(std::function<void()> hook);

// The decoding workers' process ids, 0 for one that is not running.
std::vector<pid_t> workerPids();
// The facts worker's process id, 0 while it is not running.
pid_t factsWorkerPid();

}  // namespace quorvane::worker_pool
