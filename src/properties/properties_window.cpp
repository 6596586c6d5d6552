/*
 * Opens, redirects or closes the properties window by its registry name.
 */
#include "properties/properties_window.h"

namespace quorvane::properties_window {

void toggle(AppContext& ctx, const QString& opener) {
    const QString name = QString::fromLatin1(kName);
    if (ctx.windows.isLoaded(name)) {
        Window& shown = ctx.windows.Load(name);
        if (shown.isVisible() && shown.Tag == opener) {
            ctx.windows.Unload(name);
            return;
        }
    }
    // Set before Show(), because the window reads its Tag when shown.
    ctx.windows.Load(name).Tag = opener;
    ctx.windows.Show(name);
}

}  // namespace quorvane::properties_window
