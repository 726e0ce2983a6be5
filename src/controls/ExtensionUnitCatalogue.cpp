#include "controls/ExtensionUnitCatalogue.h"

#include "controls/UvcRequestControl.h"
#include "foundation/FolderEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QtDebug>

#include <map>

ExtensionUnitCatalogue ExtensionUnitCatalogue::load(const QStringList& folders)
{
    ExtensionUnitCatalogue catalogue;
    // By file name: a later folder's file replaces an earlier one's, so a user can correct a
    // shipped description without editing the installation.
    std::map<QString, ExtensionUnitFile> byName;
    std::map<QString, QString> refused;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& name : folderEntries(dir, {}, u".json", QDir::Files | QDir::Readable, QDir::Name)) {
            auto file = ExtensionUnitFile::load(dir.absoluteFilePath(name));
            if (file) {
                byName.insert_or_assign(name, std::move(file).value());
                refused.erase(name);
            } else {
                byName.erase(name);
                refused.insert_or_assign(name, file.error());
            }
        }
    }
    for (auto& [name, file] : byName)
        catalogue.m_files.push_back(std::move(file));
    for (const auto& [name, reason] : refused)
        catalogue.m_problems << reason;
    return catalogue;
}

QStringList ExtensionUnitCatalogue::defaultFolders()
{
    // Shipped files: the first of these folders that exists, as the simulated cameras' models
    // are found (beside the program, in its prefix, or the source tree for a build tree).
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QString exe = QCoreApplication::applicationDirPath();
        candidates << exe + QStringLiteral("/extensions") << exe + QStringLiteral("/../share/corvane/extensions")
                   << exe + QStringLiteral("/../../../share/corvane/extensions");
    }
#ifdef CORVANE_EXTENSIONS_DIR
    candidates << QStringLiteral(CORVANE_EXTENSIONS_DIR);
#endif
    QStringList folders;
    for (const QString& candidate : candidates) {
        if (!folderEntries(QDir(candidate), {}, u".json", QDir::Files).isEmpty()) {
            folders << QDir::cleanPath(candidate);
            break;
        }
    }
    folders << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/corvane/extensions");
    return folders;
}

const ExtensionUnitCatalogue& ExtensionUnitCatalogue::installed()
{
    static const ExtensionUnitCatalogue catalogue = [] {
        ExtensionUnitCatalogue loaded = load(defaultFolders());
        for (const QString& problem : loaded.problems())
            qWarning().noquote() << "extension-unit file left out:" << problem;
        return loaded;
    }();
    return catalogue;
}

std::vector<std::shared_ptr<CameraControl>>
ExtensionUnitCatalogue::probe(const std::shared_ptr<UsbInterface>& interface, uint16_t vendorId, uint16_t productId,
                              std::span<const uint8_t> configurationBlock, uint8_t interfaceNumber,
                              QStringList* skipped) const
{
    std::vector<std::shared_ptr<CameraControl>> found;
    for (const ExtensionUnitFile& file : m_files) {
        if (!file.appliesTo(vendorId, productId))
            continue;
        const auto unit = DescriptorReader::extensionUnitId(configurationBlock, file.guid, interfaceNumber);
        if (!unit)
            continue;
        for (const ExtensionControlDescription& description : file.controls) {
            QString why;
            // The control's texts are built only once the camera has answered for it.
            const auto answers = interface ? UvcRequestControl::ask(*interface, *unit, description.selector,
                                                                    interfaceNumber, description.layout,
                                                                    description.type, true, skipped ? &why : nullptr)
                                           : std::nullopt;
            if (answers) {
                found.push_back(UvcRequestControl::describe(description.info(file.baseName, file.displayName),
                                                            *answers, interface, *unit, description.selector,
                                                            interfaceNumber, description.layout));
            } else if (skipped) {
                if (!interface)
                    why = QStringLiteral("no interface");
                *skipped << QStringLiteral("%1/%2: %3").arg(file.baseName, description.name, why);
            }
        }
    }
    return found;
}
