#pragma once

#include "app/ui/ResourceBundle.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace app {

/// Names a colour of the asset catalog, with a light and a dark value.
/// Two are equal when their names are equal and they name the same bundle object.
class ColorResource {
public:
    ColorResource(QString name, std::shared_ptr<const ResourceBundle> bundle)
        : name_(std::move(name)), bundle_(std::move(bundle))
    {
    }

    const QString& name() const { return name_; }
    const std::shared_ptr<const ResourceBundle>& bundle() const { return bundle_; }

    /// The colour in that appearance; an invalid colour when the bundle has none of that name.
    QColor color(ResourceBundle::Appearance appearance) const
    {
        return bundle_->color(name_, appearance).value_or(QColor());
    }

    friend bool operator==(const ColorResource& a, const ColorResource& b)
    {
        return a.name_ == b.name_ && a.bundle_ == b.bundle_;
    }
    std::size_t hash() const;

    // One constant per asset of the application's bundle (`ResourceBundle::forCode()`), each made
    // once, on first use.
    static const ColorResource& background();
    static const ColorResource& backgroundInverted();
    static const ColorResource& badgeInformationBackground();
    static const ColorResource& badgeInformationForeground();
    static const ColorResource& badgeNeutralBackground();
    static const ColorResource& badgeNeutralForeground();
    static const ColorResource& borderDanger();
    static const ColorResource& borderHoverShadow();
    static const ColorResource& borderInfo();
    static const ColorResource& borderInteractive();
    static const ColorResource& borderSecondary();
    static const ColorResource& borderTertiary();
    static const ColorResource& contentDisabled();
    static const ColorResource& contentInverted();
    static const ColorResource& contentSecondary();
    static const ColorResource& primaryButtonBackgroundDisabled();
    static const ColorResource& primaryButtonBackgroundHover();
    static const ColorResource& primaryButtonBackgroundIdle();
    static const ColorResource& primaryButtonBackgroundPressed();
    static const ColorResource& primaryButtonLabel();
    static const ColorResource& secondaryButtonBackgroundHover();
    static const ColorResource& secondaryButtonBackgroundIdle();
    static const ColorResource& secondaryButtonBackgroundPressed();
    static const ColorResource& secondaryButtonLabel();

private:
    QString name_;
    std::shared_ptr<const ResourceBundle> bundle_;
};

} // namespace app

template <>
struct std::hash<app::ColorResource> {
    std::size_t operator()(const app::ColorResource& value) const noexcept { return value.hash(); }
};
