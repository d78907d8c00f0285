/*
 * Defines the hash and the named colour constants of ColorResource. Each constant is a
 * function-local static, built on its first call from its asset name and the bundle that
 * ResourceBundle::forCode() returns at that moment. It is handed out by reference, so every caller
 * of one accessor shares one object. The hash mixes the name's hash with the bundle's address,
 * matching operator==, which compares names and bundle pointers, so equal resources always hash
 * alike.
 */
#include "app/ui/ColorResource.h"

#include <QHash>

namespace app {

std::size_t ColorResource::hash() const
{
    // Starts from the name's hash, then folds in the bundle pointer's hash together with a fixed
    // constant and shifted copies of the seed, so that both the name and the bundle object change
    // the result.
    std::size_t seed = qHash(name_);
    // Hashes the pointer, not the bundle's contents: two bundle objects with identical contents
    // hash apart, just as they compare unequal.
    seed ^= std::hash<const ResourceBundle*>{}(bundle_.get()) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

const ColorResource& ColorResource::background()
{
    // The language makes this initialization run once, even when threads race to the first call.
    // The reference stays valid until static objects are destroyed at exit. The bundle is captured
    // here, so the constant keeps that bundle object even if forCode() later returns another.
    static const ColorResource value("Background", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::backgroundInverted()
{
    static const ColorResource value("BackgroundInverted", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::badgeInformationBackground()
{
    static const ColorResource value("BadgeInformationBackground", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::badgeInformationForeground()
{
    static const ColorResource value("BadgeInformationForeground", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::badgeNeutralBackground()
{
    static const ColorResource value("BadgeNeutralBackground", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::badgeNeutralForeground()
{
    static const ColorResource value("BadgeNeutralForeground", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::borderDanger()
{
    static const ColorResource value("BorderDanger", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::borderHoverShadow()
{
    static const ColorResource value("BorderHoverShadow", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::borderInfo()
{
    static const ColorResource value("BorderInfo", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::borderInteractive()
{
    static const ColorResource value("BorderInteractive", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::borderSecondary()
{
    static const ColorResource value("BorderSecondary", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::borderTertiary()
{
    static const ColorResource value("BorderTertiary", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::contentDisabled()
{
    static const ColorResource value("ContentDisabled", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::contentInverted()
{
    static const ColorResource value("ContentInverted", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::contentSecondary()
{
    static const ColorResource value("ContentSecondary", ResourceBundle::forCode());
    return value;
}

// Nothing checks the name at construction: a mismatch with the catalog shows up only when color()
// is asked for a value.
const ColorResource& ColorResource::primaryButtonBackgroundDisabled()
{
    static const ColorResource value("PrimaryButtonBackgroundDisabled", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::primaryButtonBackgroundHover()
{
    static const ColorResource value("PrimaryButtonBackgroundHover", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::primaryButtonBackgroundIdle()
{
    static const ColorResource value("PrimaryButtonBackgroundIdle", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::primaryButtonBackgroundPressed()
{
    static const ColorResource value("PrimaryButtonBackgroundPressed", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::primaryButtonLabel()
{
    static const ColorResource value("PrimaryButtonLabel", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::secondaryButtonBackgroundHover()
{
    static const ColorResource value("SecondaryButtonBackgroundHover", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::secondaryButtonBackgroundIdle()
{
    static const ColorResource value("SecondaryButtonBackgroundIdle", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::secondaryButtonBackgroundPressed()
{
    static const ColorResource value("SecondaryButtonBackgroundPressed", ResourceBundle::forCode());
    return value;
}

const ColorResource& ColorResource::secondaryButtonLabel()
{
    // Adding a colour needs a declaration in the header and a function of this same shape, named
    // exactly as the asset is named in the catalog.
    static const ColorResource value("SecondaryButtonLabel", ResourceBundle::forCode());
    return value;
}


} // namespace app
