#pragma once

#include "controls/CameraControl.h"
#include "controls/ExtensionUnitFile.h"
#include "platform/usb/UsbInterface.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Every extension-unit data file Corvane knows: the shipped ones (installed in
// <prefix>/share/corvane/extensions) and the user's own ($XDG_DATA_HOME/corvane/extensions). A
// user's file replaces a shipped one of the same name; a malformed file is left out with its
// one-line reason, the others still load.
class ExtensionUnitCatalogue {
public:
    ExtensionUnitCatalogue() = default;

    // Reads every *.json file of the folders, in order: a file in a later folder replaces one of
    // the same name in an earlier one.
    static ExtensionUnitCatalogue load(const QStringList& folders);
    // The shipped folder (beside the program, in its prefix's share/corvane/extensions, or the
    // source tree's for a build tree) followed by the user's folder.
    static QStringList defaultFolders();
    // The catalogue of the default folders, read once per process (the first call reads it and
    // reports each refused file once on the warning channel).
    static const ExtensionUnitCatalogue& installed();

    const std::vector<ExtensionUnitFile>& files() const { return m_files; }
    // One line per refused file: "logitech.json: controls[1].bitWidth: must be 1..64".
    const QStringList& problems() const { return m_problems; }

    // The controls of one camera that the files describe, each asked of the camera before use
    // (GET_INFO, GET_LEN, then its range and default): for each file that applies to the camera's
    // IDs and whose unit the configuration block's video-control interface holds (found by GUID),
    // every control the camera answers, in file and control order. `skipped` (if given) gets a line
    // for each described control the camera does not offer.
    std::vector<std::shared_ptr<CameraControl>> probe(const std::shared_ptr<UsbInterface>& interface,
                                                      uint16_t vendorId, uint16_t productId,
                                                      std::span<const uint8_t> configurationBlock,
                                                      uint8_t interfaceNumber, QStringList* skipped = nullptr) const;

private:
    std::vector<ExtensionUnitFile> m_files;
    QStringList m_problems;
};
