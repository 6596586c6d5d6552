/*
 * Works out by strings alone where a file's shared thumbnails would lie and whether one still
 * belongs to it. Both the hashed name and the URI that valid() compares come from uriFor(), so its
 * escaping must stay the same for both.
 */
#include "overview/shared_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

namespace quorvane::shared_cache {

QString folder() {
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    return (cache.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : cache) +
           QStringLiteral("/thumbnails");
}

QString uriFor(const QString& absolutePath) {
    return QString::fromLatin1(QUrl::fromLocalFile(absolutePath).toEncoded(QUrl::FullyEncoded));
}

QStringList candidates(const QString& cacheFolder, const QString& absolutePath, int needed) {
    static const std::pair<const char*, int> kSizes[] = {
        {"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(uriFor(absolutePath).toUtf8(), QCryptographicHash::Md5).toHex());
    QStringList paths;
    for (const auto& [size, side] : kSizes)
        if (side >= needed)
            paths << cacheFolder + QLatin1Char('/') + QLatin1String(size) + QLatin1Char('/') +
                         name + QStringLiteral(".png");
    return paths;
}

bool valid(const QString& thumbUri, const QString& thumbMTime, const QString& uri,
           qint64 modifiedSeconds) {
    bool number = false;
    const qint64 mtime = thumbMTime.trimmed().toLongLong(&number);
    // An empty uri matches nothing, and a time that is no whole number, such as "12.5", is
    // refused.
    return !uri.isEmpty() && thumbUri == uri && number && mtime == modifiedSeconds;
}

}  // namespace quorvane::shared_cache
