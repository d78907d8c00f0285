/*
 * Finds the bundle folder around the binary holding this code and loads its assets on first need.
 * The first call that needs them registers assets.rcc under a root of its own, reads colors.json
 * from it and loads a translator. Images, colours and texts are all read through that root or
 * translator, and the destructor unregisters the file under the same root.
 */
#include "app/ui/ResourceBundle.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QResource>
#include <QTranslator>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace app {

namespace {

// Its address tells which binary holds this code.
class ResourceBundleClass {
public:
    static void marker() {}
};

std::filesystem::path bundleAroundBinary(const std::filesystem::path& binary)
{
    const auto macOS = binary.parent_path();
    const auto contents = macOS.parent_path();
    const auto bundle = contents.parent_path();
    // Only a binary at X.app/Contents/MacOS/binary gives the .app as the bundle; any other binary
    // uses its own folder, e.g. /opt/q/bin/tool gives /opt/q/bin.
    if (macOS.filename() == "MacOS" && contents.filename() == "Contents" && bundle.extension() == ".app")
        return bundle;
    return binary.parent_path();
}

} // namespace

struct ResourceBundle::Resources {
    QString root;
    QJsonObject colors;
    QTranslator translator;
    std::mutex installation;
    bool installed = false;
};

ResourceBundle::ResourceBundle(std::filesystem::path bundlePath) : bundlePath_(std::move(bundlePath)) {}

ResourceBundle::~ResourceBundle()
{
    // Only a bundle whose resources were loaded registered the file.
    if (resources_)
        QResource::unregisterResource(QString::fromStdString((resourcesPath() / "assets.rcc").string()), resources_->root);
}

const std::shared_ptr<const ResourceBundle>& ResourceBundle::forCode()
{
    static const std::shared_ptr<const ResourceBundle> bundle = [] {
        Dl_info info{};
        const auto address = reinterpret_cast<void*>(&ResourceBundleClass::marker);
        // When dladdr fails, the path is empty and canonical fails too, which leaves an empty
        // bundle path.
        std::filesystem::path binary = dladdr(address, &info) != 0 && info.dli_fname ? info.dli_fname : "";
        std::error_code error;
        binary = std::filesystem::canonical(binary, error);
        return std::make_shared<const ResourceBundle>(bundleAroundBinary(binary));
    }();
    return bundle;
}

std::filesystem::path ResourceBundle::resourcesPath() const
{
    if (bundlePath_.extension() == ".app")
        return bundlePath_ / "Contents" / "Resources";
    return bundlePath_;
}

ResourceBundle::Resources& ResourceBundle::resources() const
{
    std::call_once(loaded_, [this] {
        // The counter gives each loaded bundle its own root, /qv-bundle-1, /qv-bundle-2 and so on,
        // so that two bundles' files sit apart in the resource tree.
        static std::atomic<int> bundles = 0;
        auto loaded = std::make_unique<Resources>();
        loaded->root = QStringLiteral("/qv-bundle-%1").arg(++bundles);
        QResource::registerResource(QString::fromStdString((resourcesPath() / "assets.rcc").string()), loaded->root);

        QFile colors(":" + loaded->root + "/colors.json");
        // A missing or unreadable table leaves the colours empty, and every colour lookup then
        // answers nothing.
        if (colors.open(QIODevice::ReadOnly))
            loaded->colors = QJsonDocument::fromJson(colors.readAll()).object();

        const auto translations = QString::fromStdString((resourcesPath() / "translations").string());
        // Falls back to the English file when none matches the system locale; if that fails too,
        // the translator stays empty and lookups return their keys.
        if (!loaded->translator.load(QLocale(), "qvinstaller", "_", translations))
            static_cast<void>(loaded->translator.load("qvinstaller_en", translations));
        // Set only inside call_once, so callers after it see resources that are fully built.
        resources_ = std::move(loaded);
    });
    return *resources_;
}

QUrl ResourceBundle::imageUrl(const QString& name) const
{
    return QUrl("qrc:" + resources().root + "/images/" + name + ".svg");
}

QUrl ResourceBundle::imageUrl(const QString& name, Appearance appearance) const
{
    if (appearance == Appearance::dark) {
        const QString variant = resources().root + "/images/" + name + "~dark.svg";
        if (QFile::exists(":" + variant))
            return QUrl("qrc:" + variant);
    }
    return imageUrl(name);
}

QImage ResourceBundle::image(const QString& name) const
{
    QImageReader reader(":" + resources().root + "/images/" + name + ".svg");
    return reader.read();
}

std::optional<QColor> ResourceBundle::color(const QString& name, Appearance appearance) const
{
    const QJsonObject variants = resources().colors.value(name).toObject();
    const QColor color(variants.value(appearance == Appearance::dark ? "dark" : "light").toString());
    if (!color.isValid())
        return std::nullopt;
    return color;
}

QString ResourceBundle::localizedString(const char* key) const
{
    const QString text = resources().translator.translate(nullptr, key);
    return text.isEmpty() ? QString::fromUtf8(key) : text;
}

bool ResourceBundle::installTranslations() const
{
    Resources& loaded = resources();
    std::lock_guard lock(loaded.installation);
    // Installs at most once, only after the application object exists and only when a file was
    // loaded; an earlier call answers false, and a later one can still install.
    if (!loaded.installed && QCoreApplication::instance() != nullptr && !loaded.translator.isEmpty())
        loaded.installed = QCoreApplication::installTranslator(&loaded.translator);
    return loaded.installed;
}

} // namespace app
