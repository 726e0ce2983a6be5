#include "simulator/SimulatedCamera.h"
#include "simulator/SyntheticPicture.h"

// SimulatedCamera's picture, in the simulator's picture library: drawing needs Qt Gui, which
// the rest of the simulated camera (and corvanectl with it) does without.
QImage SimulatedCamera::renderFrame(QSize size, int64_t frameNumber) const
{
    const SyntheticPictureSettings settings = pictureSettings();
    std::lock_guard lock(m_pictureMutex);
    if (!m_picture)
        m_picture = std::make_shared<SyntheticPicture>();
    return m_picture->render(size, frameNumber, settings);
}
