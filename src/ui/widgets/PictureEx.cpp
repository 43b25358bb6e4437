#include "ui/widgets/PictureEx.h"

#include <QFile>
#include <QPainter>

#include "pages/dialogs/GifFrames.h"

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
    if (file.error() != QFileDevice::NoError) return false;
    return LoadData(contents);
}

bool CPictureEx::LoadData(const QByteArray& bytesIn) {
    Stop();
    frames_.clear();
    current_ = 0;
    const std::vector<uint8_t> bytes(bytesIn.begin(), bytesIn.end());
    const GifFile gif = SplitGif(bytes);
    if (!gif.isGif || gif.frames.size() == 1) {
        // Any other picture, or a GIF of one frame: one still picture.
        QImage image = QImage::fromData(bytesIn);
        if (image.isNull()) return false;
        frames_.push_back(Frame{image, image.rect(), 0, 0});
        PrepareSurface(image.size());
        return true;
    }
    if (gif.frames.empty()) return false;
    for (const GifFrame& f : gif.frames) {
        const QByteArray standalone(reinterpret_cast<const char*>(f.standalone.data()),
                                    static_cast<qsizetype>(f.standalone.size()));
        QImage image = QImage::fromData(standalone, "GIF");
        if (image.isNull()) continue;  // a frame the reader cannot decode is skipped
        const QRect rect(f.left, f.top, f.width, f.height);
        // The reader may give the frame alone or the whole logical screen.
        if (image.size() != rect.size()) image = image.copy(rect);
        frames_.push_back(Frame{image, rect, f.delay, f.disposal});
    }
    if (frames_.empty()) return false;
    PrepareSurface(QSize(gif.width, gif.height));
    return true;
}

void CPictureEx::PrepareSurface(QSize size) {
    resize(size);
    surface_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    surface_.fill(palette().color(QPalette::Window));
    // Frames are disposed of to the dialog's own colour, not the GIF's.
    background_ = palette().color(QPalette::Button);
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
    if (frame.disposal == 3) saved_ = surface_.copy(frame.rect);
    QPainter p(&surface_);
    p.drawImage(frame.rect.topLeft(), frame.image);
    p.end();
    update();
    return GifFrameWaitMs(frame.delay);
}

void CPictureEx::NextFrame() {
    if (frames_.empty()) return;
    const Frame& frame = frames_[current_];
    if (frame.disposal == 3 && !saved_.isNull()) {
        QPainter p(&surface_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(frame.rect.topLeft(), saved_);
    } else if (frame.disposal == 2) {
        QPainter p(&surface_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(frame.rect, background_);
    }
    ++current_;
    if (current_ >= static_cast<int>(frames_.size())) {
        current_ = 0;
        surface_.fill(background_);
    }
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
