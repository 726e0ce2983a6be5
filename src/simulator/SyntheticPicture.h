#pragma once

#include "simulator/SyntheticPictureSettings.h"

#include <QImage>
#include <QSize>

#include <array>
#include <cstdint>

// A test scene (colour bars, a grey ramp, fine detail, shapes and a moving ball) seen through a
// camera's settings. The scene is drawn once per frame size; each frame only crops and scales
// it, draws the ball, and runs one pass of a colour matrix and three lookup tables over the
// pixels, so a 640x360 frame costs a few milliseconds.
class SyntheticPicture {
public:
    QImage render(QSize size, int64_t frameNumber, const SyntheticPictureSettings& settings);

private:
    void buildScene(QSize frameSize);
    void buildTables(const SyntheticPictureSettings& settings);
    void applyColour(QImage& image) const;

    QImage m_scene;
    QSize m_sceneFrameSize;
    std::array<std::array<uint8_t, 256>, 3> m_tables{};
    std::array<int, 9> m_matrix{}; // fixed point, 1024 = 1.0
    bool m_identityMatrix = true;
};
