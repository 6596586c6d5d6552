#include "viewer/view/animation_player.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "pictures/animation/animation_batch.h"
#include "pictures/worker/worker_pool.h"
#include "platform/errors.h"
#include "platform/monitor_profile.h"
#include "viewer/view/turning.h"
#include "viewer/view/zoom_image.h"

namespace quorvane::animation_player {

namespace {

using Clock = std::chrono::steady_clock;
using pictures::AnimationBatch;

class Player final : public QObject {
public:
    explicit Player(ImageControl& control) : QObject(&control), control_(control) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        connect(&control, &ImageControl::pictureChanged, this, [this] { start(); });
        if (zoom_) connect(zoom_, &ZoomImage::viewChanged, this, [this] { viewChanged(); });
        // A zoomed view's part is converted here for the screen: again for a new profile.
        connect(&monitor_profile::watcher(), &monitor_profile::Watcher::changed, this, [this] {
            if (zoom_ && !zoom_->partPixels().isNull() && frames_.count(current_))
                show(frames_.at(current_));
        });
        control.window()->installEventFilter(this);
    }
    ~Player() override { *alive_ = false; }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Frame {
        QImage image;
        int delayMs = 100;
        QRect region;  // the part of the upright picture it shows for a zoomed view; empty: all
    };

    void start();
    void request(int first, bool keepAll);
    void received(const AnimationBatch& batch, bool ok, int first, QRect region);
    void show(const Frame& frame);
    void viewChanged();  // also when the frames kept may be for another view
    void tick();
    bool advance(Clock::time_point now);
    void keepAhead();
    void pause();
    void resume();
    bool onScreen() const;

    ImageControl& control_;
    ZoomImage* zoom_ = qobject_cast<ZoomImage*>(&control_);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QTimer timer_;
    QPointer<QWindow> watchedWindow_;
    int generation_ = 0;
    QString path_;
    QSize shown_;
    int turns_ = 0;
    std::map<int, Frame> frames_;
    bool playing_ = false;
    bool allKept_ = false;
    bool requesting_ = false;
    int nextRequest_ = 0;
    int total_ = -1;  // the number of frames, once known
    int plays_ = 0;
    int loop_ = 0;
    int current_ = 0;
    Clock::time_point currentDue_;
    std::optional<Clock::time_point> pausedAt_;
};

void Player::start() {
    ++generation_;
    timer_.stop();
    frames_.clear();
    playing_ = allKept_ = requesting_ = false;
    total_ = -1;
    loop_ = current_ = nextRequest_ = plays_ = 0;
    pausedAt_.reset();
    const Picture& picture = control_.picture();
    // The program's own pictures never move; nor do pictures decoded only in part.
    if (picture.isEmpty() || picture.pixels.isNull() || picture.path.isEmpty() ||
        picture.path.startsWith(':') || !picture.region.isEmpty())
        return;
    path_ = picture.path;
    // Frames come upright, and are shown turned as the picture is.
    turns_ = picture.turns;
    shown_ = turning::turnedSize(picture.pixels.size(), turns_);
    currentDue_ = Clock::now();
    playing_ = true;
    request(0, true);
}

std::atomic<int> underWay = 0;

// Asks for frames from `first` on: all that fit in kKeptFramesBytes to keep them, else a few
// ahead. A zoomed view is given the part it shows at its scale, else frames are at the fitted
// size.
void Player::request(int first, bool keepAll) {
    QRect region;
    QSize out = shown_;
    if (zoom_ && !zoom_->framePart(&region, &out)) region = {};
    const qint64 budgetBytes =
        keepAll ? pictures::kKeptFramesBytes
                : qint64(out.width()) * out.height() * 4 * pictures::kFramesAhead;
    requesting_ = true;
    ++underWay;
    std::thread([alive = alive_, self = this, generation = generation_, path = path_, out, first,
                 budgetBytes, region] {
        AnimationBatch batch;
        bool ok = true;
        try {
            batch = worker_pool::frames(path, out, first, budgetBytes, region);
        } catch (const std::exception&) {
            ok = false;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, self, generation, batch = std::move(batch), ok, first, region] {
                --underWay;
                if (*alive && self->generation_ == generation)
                    self->received(batch, ok, first, region);
            },
            Qt::QueuedConnection);
    }).detach();
}

void Player::received(const AnimationBatch& batch, bool ok, int first, QRect region) {
    requesting_ = false;
    // A still picture, or an animation that ends before this batch: it ends where it is.
    if (!ok || (batch.frames.empty() && first == 0)) {
        playing_ = false;
        return;
    }
    if (batch.frames.empty()) total_ = first;
    for (size_t i = 0; i < batch.frames.size(); ++i)
        frames_[batch.first + int(i)] = {batch.frames[i], batch.delaysMs[i], region};
    plays_ = batch.plays;
    if (batch.endsAnimation) total_ = batch.first + int(batch.frames.size());
    if (first == 0 && batch.endsAnimation && frames_.size() == batch.frames.size()) allKept_ = true;
    nextRequest_ = batch.endsAnimation ? 0 : batch.first + int(batch.frames.size());
    if (total_ == 1) playing_ = false;
    // A zoomed view shows the frames in place of the still picture's tiles.
    if (zoom_ && playing_) zoom_->setPlaysFrames(true);
    // Until now the still picture stood for the first frame; the worker's own takes its place,
    // since a GIF's first frame may be built of more images than the still picture draws.
    if (first == 0 && loop_ == 0 && current_ == 0 && frames_.count(0)) show(frames_.at(0));
    viewChanged();  // the view may have zoomed while the frames were on their way
    tick();
}

// A frame at the fitted size replaces the control's pixels, which the control shows in the
// screen's colours; one of a zoomed view's part is drawn over them, converted here.
void Player::show(const Frame& frame) {
    const QImage turned = turning::turnImage(frame.image, turns_);
    if (frame.region.isEmpty()) {
        control_.showFrame(turned);
        if (zoom_) zoom_->showPart({}, {});
    } else if (zoom_) {
        const QSize upright = control_.picture().size;
        zoom_->showPart(monitor_profile::forScreen(turned),
                        turning::toTurned(frame.region, upright, turns_));
    }
}

// Kept frames are for one view (the fit, as a rule): a view that shows another part has them
// come a few at a time instead, from the next frame on. Otherwise the next batch asks for the
// part shown anyway.
void Player::viewChanged() {
    QRect region;
    QSize out;
    if (!zoom_) return;
    if (!zoom_->framePart(&region, &out)) region = {};
    if (!playing_ || !allKept_ || frames_.empty() || frames_.begin()->second.region == region)
        return;
    allKept_ = false;
    for (auto frame = frames_.begin(); frame != frames_.end();)
        frame = frame->first == current_ ? std::next(frame) : frames_.erase(frame);
    nextRequest_ = current_ + 1 < total_ ? current_ + 1 : 0;
    keepAhead();
}

void Player::tick() {
    if (!playing_ || pausedAt_) return;
    if (!onScreen()) return pause();
    const Clock::time_point now = Clock::now();
    const int before = current_;
    while (advance(now)) {
    }
    if (current_ != before || frames_.size() == 1) {
        const auto frame = frames_.find(current_);
        if (frame != frames_.end()) show(frame->second);
    }
    keepAhead();
}

// Moves to the next frame if it is due by `now` and here; otherwise sets the timer for it (or
// waits for its batch). False when it did not move.
bool Player::advance(Clock::time_point now) {
    const auto current = frames_.find(current_);
    if (current == frames_.end()) return false;
    int next = current_ + 1;
    bool wraps = false;
    if (total_ >= 0 && next >= total_) {
        if (plays_ > 0 && loop_ + 1 >= plays_) {
            playing_ = false;  // the last play ends on its last frame
            return false;
        }
        next = 0;
        wraps = true;
    }
    const Clock::time_point due = currentDue_ + std::chrono::milliseconds(current->second.delayMs);
    if (due > now) {
        timer_.start(int(std::chrono::ceil<std::chrono::milliseconds>(due - now).count()));
        return false;
    }
    if (!frames_.count(next)) return false;  // its batch is on its way
    if (!allKept_) frames_.erase(current);
    current_ = next;
    currentDue_ = due;
    if (wraps) ++loop_;
    return true;
}

// Without all frames kept, asks for the next few while fewer than that are ahead.
void Player::keepAhead() {
    if (allKept_ || requesting_ || !playing_ || total_ == 1) return;
    if (int(frames_.size()) - 1 >= pictures::kFramesAhead) return;
    if (plays_ > 0 && nextRequest_ == 0 && loop_ + 1 >= plays_) return;  // no next play
    request(nextRequest_, false);
}

bool Player::onScreen() const {
    const QWidget* window = control_.window();
    const QWindow* handle = window->windowHandle();
    return window->isVisible() && !window->isMinimized() && handle && handle->isExposed();
}

void Player::pause() {
    if (pausedAt_) return;
    pausedAt_ = Clock::now();
    timer_.stop();
}

void Player::resume() {
    if (!pausedAt_ || !onScreen()) return;
    currentDue_ += Clock::now() - *pausedAt_;
    pausedAt_.reset();
    tick();
}

bool Player::eventFilter(QObject* watched, QEvent* event) {
    QWindow* handle = control_.window()->windowHandle();
    if (handle && handle != watchedWindow_) {
        handle->installEventFilter(this);
        watchedWindow_ = handle;
    }
    switch (event->type()) {
        case QEvent::Hide:
            pause();
            break;
        case QEvent::Show:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            // Events come before the state they report is set: look once they are handled.
            QTimer::singleShot(0, this, [this] { onScreen() ? resume() : pause(); });
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace

void attach(ImageControl& control) { new Player(control); }

int requestsUnderWay() { return underWay; }

}  // namespace quorvane::animation_player
