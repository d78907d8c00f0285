#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace app {

/// The bundle that holds the application's assets (`Contents/Resources/assets.rcc`: the images and
/// the colour table) and its translations (`Contents/Resources/translations/qvinstaller_<lang>.qm`).
/// The asset file is registered with Qt's resource system on first use, under a root of its own.
class ResourceBundle {
public:
    enum class Appearance { light, dark };

    /// A bundle folder: `X.app` (resources in `Contents/Resources`) or any other folder (resources
    /// in the folder itself).
    explicit ResourceBundle(std::filesystem::path bundlePath);
    ~ResourceBundle();
    ResourceBundle(const ResourceBundle&) = delete;
    ResourceBundle& operator=(const ResourceBundle&) = delete;

    /// The bundle around the binary that holds this code, looked up once per process.
    static const std::shared_ptr<const ResourceBundle>& forCode();

    const std::filesystem::path& bundlePath() const { return bundlePath_; }
    std::filesystem::path resourcesPath() const;

    /// The `qrc:` address of the image named `name`, for QML.
    QUrl imageUrl(const QString& name) const;
    /// The address of the image named `name` as drawn in that appearance: its dark variant
    /// (`<name>~dark.svg`) where the bundle has one, the image itself otherwise.
    QUrl imageUrl(const QString& name, Appearance appearance) const;
    /// The image named `name`; a null image when the bundle has none.
    QImage image(const QString& name) const;
    /// The colour named `name` in that appearance; nothing when the bundle has none.
    std::optional<QColor> color(const QString& name, Appearance appearance) const;

    /// The text of a translation key in the current language (English when there are no texts for
    /// it); the key itself when the translations have no text for it.
    QString localizedString(const char* key) const;
    /// Makes the translations the application's own, for QML's `qsTrId`; needs the application
    /// object. True once installed.
    bool installTranslations() const;

private:
    struct Resources;
    Resources& resources() const;

    std::filesystem::path bundlePath_;
    mutable std::unique_ptr<Resources> resources_;
    mutable std::once_flag loaded_;
};

} // namespace app
