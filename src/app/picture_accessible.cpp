/*
 * Makes marked widgets report to screen readers as images. speak_as_picture() installs a factory
 * once and sets a dynamic property on the widget. When Qt asks for an accessible interface, the
 * factory returns a Graphic-role interface for any widget carrying that property. That interface
 * answers image queries from the widget's accessible name, its size and its global position.
 */
#include "app/picture_accessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

const char* const picture_property = "pelio_picture";

class picture_interface : public QAccessibleWidget, public QAccessibleImageInterface {
public:
    explicit picture_interface(QWidget* w) : QAccessibleWidget(w, QAccessible::Graphic) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ImageInterface)
            return static_cast<QAccessibleImageInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString imageDescription() const override { return text(QAccessible::Name); }
    QSize imageSize() const override { return widget()->size(); }
    QPoint imagePosition() const override { return widget()->mapToGlobal(QPoint(0, 0)); }
};

QAccessibleInterface* picture_factory(const QString&, QObject* o)
{
    auto* w = qobject_cast<QWidget*>(o);
    if (w && w->property(picture_property).toBool())
        return new picture_interface(w);
    // Returning nullptr leaves the object to Qt's other factories or its defaults.
    return nullptr;
}

} // namespace

void speak_as_picture(QWidget* w)
{
    // The static initialiser installs the factory only on the first call.
    static const bool installed = [] {
        QAccessible::installFactory(picture_factory);
        return true;
    }();
    (void)installed;
    w->setProperty(picture_property, true);
}
