#include "RecentSites.h"

#include "zel/data/SiteName.h"

#include <QSettings>

namespace zel::ui {
namespace {

const char* const Key = "RecentSites";

} // namespace

RecentSites::RecentSites()
    : mSettings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZEL"),
                                            QStringLiteral("ZelMaintenance")))
{
}

RecentSites::RecentSites(const QString& settingsFile)
    : mSettings(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat))
{
}

RecentSites::~RecentSites() = default;

QStringList RecentSites::Sites() const
{
    QStringList sites;
    for (const QString& stored : mSettings->value(QString::fromLatin1(Key)).toStringList()) {
        const QString site = WithoutPassword(stored);
        if (!site.isEmpty() && !sites.contains(site) && sites.size() < MaxSites)
            sites.append(site);
    }
    return sites;
}

QString RecentSites::Last() const
{
    const QStringList sites = Sites();
    return sites.isEmpty() ? QString() : sites.constFirst();
}

void RecentSites::Remember(const QString& site)
{
    const QString kept = WithoutPassword(site);
    if (kept.isEmpty())
        return;
    QStringList sites = Sites();
    sites.removeAll(kept);
    sites.prepend(kept);
    while (sites.size() > MaxSites)
        sites.removeLast();
    mSettings->setValue(QString::fromLatin1(Key), sites);
    mSettings->sync();
}

QString RecentSites::WithoutPassword(const QString& site)
{
    if (!zel::data::IsServerSite(site.toStdString()))
        return site;
    QString uri = site;
    // The user part: scheme://user:password@host... -> scheme://user@host...
    const auto authority = uri.indexOf(QStringLiteral("://")) + 3;
    auto end = uri.size();
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')})
        if (const auto at = uri.indexOf(stop, authority); at >= 0 && at < end)
            end = at;
    if (const auto at = uri.lastIndexOf(QLatin1Char('@'), end - 1); at >= authority) {
        if (const auto colon = uri.indexOf(QLatin1Char(':'), authority); colon >= 0 && colon < at)
            uri.remove(colon, at - colon);
    }
    // A "password=" parameter of the query.
    if (const auto query = uri.indexOf(QLatin1Char('?')); query >= 0) {
        QStringList kept;
        for (const QString& parameter : uri.mid(query + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts))
            if (!parameter.startsWith(QStringLiteral("password="), Qt::CaseInsensitive))
                kept.append(parameter);
        uri = uri.left(query) + (kept.isEmpty() ? QString() : QStringLiteral("?") + kept.join(QLatin1Char('&')));
    }
    return uri;
}

} // namespace zel::ui
