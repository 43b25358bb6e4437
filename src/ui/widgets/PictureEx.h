#pragma once
#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace kelvora {

// CPictureEx: a picture area that shows a picture and plays an animated
// GIF. Each frame of a GIF is cut out as a GIF of its own (GifFrames) and
// decoded by Qt's image reader; frames are drawn onto an off-screen surface
// at their place, held for their delay and disposed of by their method.
class CPictureEx : public QWidget {
    Q_OBJECT
public:
    explicit CPictureEx(QWidget* parent = nullptr);
    ~CPictureEx() override;

    // Reads and decodes the file; false when it cannot be read or no frame decodes.
    bool Load(const QString& path);
    bool LoadData(const QByteArray& bytes);
    // Starts showing the picture: a still picture is drawn once, an
    // animation plays until Stop.
    void Draw();
    void Stop();

    bool IsAnimated() const { return frames_.size() > 1; }
    bool IsPlaying() const { return timer_.isActive(); }
    int FrameCount() const { return static_cast<int>(frames_.size()); }
    int CurrentFrame() const { return current_; }
    QColor Background() const { return background_; }
    const QImage& Surface() const { return surface_; }

    // The animation's steps, driven by the timer (and by tests): draws the
    // current frame and returns how long it stays, in ms ...
    int ShowFrame();
    // ... then disposes of it and moves on, starting over after the last
    // frame on a surface filled with the background colour.
    void NextFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Frame {
        QImage image;
        QRect rect;
        int delay = 0;
        int disposal = 0;
    };
    void PrepareSurface(QSize size);
    void OnTick();

    std::vector<Frame> frames_;
    QImage surface_;
    QImage saved_;  // what a "restore to previous" frame covers
    QColor background_;
    int current_ = 0;
    QTimer timer_;
};

}  // namespace kelvora
