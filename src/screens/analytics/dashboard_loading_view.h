#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class LoadingSpinner;
class QLabel;

// A dashboard's loading view: a spinner and the page's words, and, while the load waits for the
// store's book of the whole period to be made, how far the making has come. It only shows; the
// page stays usable under it (another period chosen, the page left).
class DashboardLoadingView : public QWidget {
    Q_OBJECT
public:
    // `filePath`: the store's file, whose book's making is followed.
    DashboardLoadingView(const QString& filePath, const QString& text, QWidget* parent = nullptr);

    // Whether the load under way may wait for the book (the whole period, a range read from it).
    void setWaitsForBook(bool waits);
    // What the view says of the book now: empty while no making is followed.
    QString progressText() const;

    // The words for a making that has come `done` (0 to 1) of the way.
    static QString progressWords(double done);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _follow();

    QString _filePath;
    bool _waitsForBook = false;
    LoadingSpinner* _spinner;
    QLabel* _text;
    QLabel* _progress;
    QTimer _poll;
};
