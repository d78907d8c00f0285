/*
 * Defines the hash and the named image constants of ImageResource. Each constant is a static built
 * once, on first call, from its asset name and the bundle of ResourceBundle::forCode(). The hash
 * combines the name with the bundle's address, in agreement with operator==.
 */
#include "app/ui/ImageResource.h"

#include <QHash>

namespace app {

std::size_t ImageResource::hash() const
{
    // The same mixing as ColorResource's hash: the name's hash, then the bundle pointer's hash
    // with a fixed constant and shifted seeds.
    std::size_t seed = qHash(name_);
    seed ^= std::hash<const ResourceBundle*>{}(bundle_.get()) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

const ImageResource& ImageResource::badgeAccount()
{
    // The static holds its own copy of the bundle pointer, so the constant keeps that bundle alive
    // for as long as the constant exists.
    static const ImageResource value("BadgeAccount", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::badgeInformation()
{
    static const ImageResource value("BadgeInformation", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::chrome()
{
    static const ImageResource value("Chrome", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::desktop()
{
    static const ImageResource value("Desktop", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::edge()
{
    static const ImageResource value("Edge", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::error()
{
    static const ImageResource value("Error", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::externalLink()
{
    static const ImageResource value("ExternalLink", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::firefox()
{
    static const ImageResource value("Firefox", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::hourglass()
{
    static const ImageResource value("Hourglass", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::popoverTip()
{
    static const ImageResource value("PopoverTip", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::safari()
{
    static const ImageResource value("Safari", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::splashScreenLogo()
{
    static const ImageResource value("SplashScreenLogo", ResourceBundle::forCode());
    return value;
}

const ImageResource& ImageResource::vaultWithItems()
{
    // The name is not checked against the catalog here; a missing asset only shows when url() or
    // image() is used.
    static const ImageResource value("VaultWithItems", ResourceBundle::forCode());
    return value;
}


} // namespace app
