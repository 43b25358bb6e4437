/*
 * Decodes an image, or every frame of an animation, into frames_ and draws through the off-screen
 * surface_, which paintEvent copies to the widget. Draw starts the display. A still picture is
 * drawn once. An animation starts from frame 0 and is then driven by the single-shot timer: each
 * OnTick advances a frame, draws it and restarts the timer with that frame's own wait.
 */
#include "ui/widgets/PictureEx.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace kelvora {

CPictureEx::CPictureEx(QWidget* parent) : QWidget(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CPictureEx::OnTick);
}

CPictureEx::~CPictureEx() { Stop(); }

bool CPictureEx::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray contents = file.readAll();
    // A read error fails before LoadData runs, so the frames already loaded stay.
    if (file.error() != QFileDevice::NoError) return false;
    return LoadData(contents);
}

bool CPictureEx::LoadData(const QByteArray& bytes) {
    Stop();
    frames_.clear();
    current_ = 0;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Data that end early keep the frames read whole so far.
    for (QImage image; reader.read(&image);) {
        frames_.push_back(Frame{image, reader.nextImageDelay()});
        if (!reader.supportsAnimation()) break;
    }
    // With no decodable frame the result is false, and with frames_ emptied, Draw and ShowFrame do
    // nothing.
    if (frames_.empty()) return false;
    const QSize size = frames_.front().image.size();
    resize(size);
    surface_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    surface_.fill(palette().color(QPalette::Window));
    // Frames show over the dialog's own colour, not the GIF's.
    background_ = palette().color(QPalette::Button);
    return true;
}

void CPictureEx::Draw() {
    if (frames_.empty()) return;
    if (!IsAnimated()) {
        ShowFrame();
        return;
    }
    Stop();
    current_ = 0;
    timer_.start(ShowFrame());
}

void CPictureEx::Stop() { timer_.stop(); }

int CPictureEx::ShowFrame() {
    if (frames_.empty()) return 0;
    const Frame& frame = frames_[current_];
    QPainter p(&surface_);
    if (IsAnimated()) {
        // For an animation the surface is reset to background_ first, so the previous frame does
        // not show through the transparent parts of the next.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(surface_.rect(), background_);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    p.drawImage(0, 0, frame.image);
    p.end();
    update();
    return FrameWaitMs(frame.delayMs);
}

void CPictureEx::NextFrame() {
    if (frames_.empty()) return;
    current_ = (current_ + 1) % static_cast<int>(frames_.size());
}

void CPictureEx::OnTick() {
    NextFrame();
    timer_.start(ShowFrame());
}

void CPictureEx::paintEvent(QPaintEvent*) {
    if (surface_.isNull()) return;
    QPainter p(this);
    p.drawImage(0, 0, surface_);
}

}  // namespace kelvora
