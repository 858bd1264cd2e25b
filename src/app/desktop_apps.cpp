#include "app/desktop_apps.h"

#include <QFile>

// GIO's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace desktop_apps {
namespace {

QString taken(gchar* type)
{
    QString out;
    if (type && !g_content_type_is_unknown(type))
        out = QString::fromUtf8(type);
    g_free(type);
    return out;
}

bool contains(GList* apps, GAppInfo* app)
{
    for (GList* a = apps; a; a = a->next)
        if (g_app_info_equal(G_APP_INFO(a->data), app))
            return true;
    return false;
}

bool has_application(const QByteArray& type)
{
    GList* recommended = g_app_info_get_recommended_for_type(type.constData());
    bool found = recommended != nullptr;
    g_list_free_full(recommended, g_object_unref);
    if (found)
        return true;
    // GIO's default falls back to a parent type's application when the type
    // itself has none; such a default is one of the type's fallbacks.
    GAppInfo* chosen = g_app_info_get_default_for_type(type.constData(), FALSE);
    if (!chosen)
        return false;
    GList* fallbacks = g_app_info_get_fallback_for_type(type.constData());
    found = !contains(fallbacks, chosen);
    g_list_free_full(fallbacks, g_object_unref);
    g_object_unref(chosen);
    return found;
}

} // namespace

QStringList document_types(const QString& path)
{
    QStringList out;
    const QByteArray name = QFile::encodeName(path);
    const QString by_name = taken(g_content_type_guess(name.constData(), nullptr, 0, nullptr));
    if (!by_name.isEmpty())
        out << by_name;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        // As much as the MIME database's magic rules look at.
        const QByteArray head = f.read(4096);
        const QString by_content = taken(g_content_type_guess(
            nullptr, reinterpret_cast<const guchar*>(head.constData()), gsize(head.size()), nullptr));
        if (!by_content.isEmpty() && !out.contains(by_content))
            out << by_content;
    }
    return out;
}

bool has_application(const QStringList& types)
{
    for (const QString& t : types)
        if (has_application(t.toUtf8()))
            return true;
    return false;
}

} // namespace desktop_apps
