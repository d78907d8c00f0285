#pragma once

#include "app/ui/ResourceBundle.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace app {

/// Names an image of the asset catalog: an SVG picture in the bundle.
/// Two are equal when their names are equal and they name the same bundle object.
class ImageResource {
public:
    ImageResource(QString name, std::shared_ptr<const ResourceBundle> bundle)
        : name_(std::move(name)), bundle_(std::move(bundle))
    {
    }

    const QString& name() const { return name_; }
    const std::shared_ptr<const ResourceBundle>& bundle() const { return bundle_; }

    /// The image's `qrc:` address, for QML.
    QUrl url() const { return bundle_->imageUrl(name_); }
    /// The image; a null image when the bundle has none of that name.
    QImage image() const { return bundle_->image(name_); }

    friend bool operator==(const ImageResource& a, const ImageResource& b)
    {
        return a.name_ == b.name_ && a.bundle_ == b.bundle_;
    }
    std::size_t hash() const;

    // One constant per asset of the application's bundle (`ResourceBundle::forCode()`), each made
    // once, on first use.
    static const ImageResource& badgeAccount();
    static const ImageResource& badgeInformation();
    static const ImageResource& chrome();
    static const ImageResource& desktop();
    static const ImageResource& edge();
    static const ImageResource& error();
    static const ImageResource& externalLink();
    static const ImageResource& firefox();
    static const ImageResource& hourglass();
    static const ImageResource& popoverTip();
    static const ImageResource& safari();
    static const ImageResource& splashScreenLogo();
    static const ImageResource& vaultWithItems();

private:
    QString name_;
    std::shared_ptr<const ResourceBundle> bundle_;
};

} // namespace app

template <>
struct std::hash<app::ImageResource> {
    std::size_t operator()(const app::ImageResource& value) const noexcept { return value.hash(); }
};
