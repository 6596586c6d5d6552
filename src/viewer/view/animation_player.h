#pragma once
// Animations play in the image controls that show pictures: once a control shows a picture, its
// frames at the same size are asked of the decoding workers in the background, and from the
// first batch on the control moves from frame to frame. The first frame is the picture the
// control already shows, until the first batch brings the worker's own in its place (the same
// picture, but for a GIF whose first frame is built of several images). Frame n shows at the
// sum of the delays before it after the first (the schedule is kept by adding delays to the
// times frames were due, never to when a timer fired), a frame whose time passed while the
// player waited for it is skipped. When all frames at the
// shown size fit in pictures::kKeptFramesBytes they are kept; otherwise they come a few at a
// time ahead of the one shown and are dropped once shown. In the full view zoomed into a picture
// larger than its fitted pixels, frames come a few at a time of the part the view shows at its
// scale, each batch for the part shown when it is asked for.
//
// Playing stops, and takes no processor time, while the control's window is hidden, minimised
// or not exposed; it goes on from the same frame and the same time into it when the window
// shows again. Another picture in the control ends it. A frame that cannot be decoded ends the
// animation on the last good frame, silently.

#include "platform/controls.h"

namespace quorvane::animation_player {

// Plays the animations `control` shows, for as long as the control lives.
void attach(ImageControl& control);

// How many batches of frames are asked for and not yet received, over all players. For tests
// that measure memory once nothing is under way.
int requestsUnderWay();

}  // namespace quorvane::animation_player
