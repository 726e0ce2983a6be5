#pragma once

#include <QWidget>

#include <optional>

class CameraPreviewInternal;
class DevicesManager;
struct PlatformCaptureDevice;

// The live picture of the manager's selected camera, in a fixed 400 x 225 area. Made when a
// camera becomes selected; updateView() hands it the selection after each change of it (the
// same camera changes nothing, another one replaces the session's input); destroying it stops
// the session before the picture goes.
class CameraPreview : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreview(DevicesManager& manager, QWidget* parent = nullptr);
    ~CameraPreview() override;

    void updateView();

    CameraPreviewInternal* internalView() const { return m_view; }

private:
    std::optional<PlatformCaptureDevice> selectedPlatformDevice() const;

    DevicesManager& m_manager;
    CameraPreviewInternal* m_view;
};
