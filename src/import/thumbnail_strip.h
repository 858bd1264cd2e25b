#pragma once
#include <QListWidget>
#include <QString>
#include <QStringList>

namespace pictures {
class thumbnail_cache;
class thumbnail_loader;
}

// The pictures of a folder as thumbnails, made in the background, for the
// picture picker: choosing one (a click, or the arrow keys) names the file
// as the picker's file list does.
class thumbnail_strip : public QListWidget {
    Q_OBJECT
public:
    explicit thumbnail_strip(QWidget* parent, pictures::thumbnail_cache& cache);

    // Shows the pictures among names (files of folder); their thumbnails follow.
    void show_folder(const QString& folder, const QStringList& names);
    // Marks the file the file list has chosen, without signalling.
    void mark(const QString& name);
    int thumbnails_shown() const { return shown_; }
    bool loading() const;

signals:
    void chosen(const QString& name);

private:
    void thumbnail_ready(const QString& path, const QImage& image);

    pictures::thumbnail_loader* loader_;
    QString folder_;
    int shown_ = 0;
};
