#pragma once
#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace kelvora {

// CPictureEx: a picture area that shows a picture and plays an animated
// GIF. Qt's image reader decodes the frames, each one whole, drawn over the
// frames before it as their disposal says; the widget shows them over the
// dialog's button-face colour and holds each for its delay.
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
    // ... then moves on, starting over after the last frame.
    void NextFrame();

    // How long a frame of `delayMs` stays: its delay when longer than 40 ms,
    // otherwise 100 ms (a GIF's delays count in hundredths of a second).
    static int FrameWaitMs(int delayMs) { return delayMs > 40 ? delayMs : 100; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Frame {
        QImage image;
        int delayMs = 0;
    };
    void OnTick();

    std::vector<Frame> frames_;
    QImage surface_;
    QColor background_;
    int current_ = 0;
    QTimer timer_;
};

}  // namespace kelvora
