#pragma once

#include "services/http_client.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class PrintService;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The restaurant's tables as the server keeps them: list them, register a new number, and give
// each table's link as a QR code on screen, as a one-page PDF or on the clipboard.
class Tables : public QWidget {
    Q_OBJECT
public:
    // The 30-piece token of a table link: 8 random characters, the table number, 7 random
    // characters, the account id, 13 random characters. The random characters come from the
    // system's cryptographic source, since the link is what lets a guest order at the table.
    static QString generateRandomString(const QString& tableNumber, const QString& accountId);
    static QColor codeColour();

    struct Ports {
        std::function<void(const QString& path, const FormFields& fields, QObject* context,
                           HttpClient::Completion done)>
            post;
        std::function<PrintService&()> printService;
        std::function<QString()> baseAddress;
        std::function<QString()> documentsFolder;
    };
    static Ports defaultPorts();

    explicit Tables(QWidget* parent = nullptr);
    explicit Tables(Ports ports, QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    bool isSaving() const { return _saving; }
    bool tableChosen() const { return _chosen; }
    QString currentTable() const { return _table; }
    QString currentToken() const { return _token; }
    const QStringList& registered() const { return _registered; }
    QLineEdit* numberField() const { return _field; }
    QString tableLink() const;
    QImage codeImage(int side) const;
    // The path of the last saved PDF (empty before one is saved).
    QString savedPdfPath() const { return _savedPdf; }

    void pickTable(const QString& number);
    void save();
    void copyLink();
    void generatePDF();

private:
    void getData();
    void _typed(const QString& text);
    // True when the answer was handled as a failure; `serverError` prefixes the
    // message of any other refusal.
    bool _handleRefusal(const HttpAnswer& answer, const QString& serverError);
    // The number field is held (a refused key): its message is said beside it, and true.
    bool _numberHeld();
    void _build();
    void _refresh();

    Ports _ports;
    bool _loading = true;
    bool _saving = false;
    bool _chosen = false;
    QString _table = QStringLiteral("0");
    QString _token = QStringLiteral("0");
    QStringList _registered;
    QString _savedPdf;
    // The number field's hold: what the save, the link and the code file ask first.
    std::optional<QString> _numberHold;

    QStackedWidget* _body = nullptr;
    QLineEdit* _field = nullptr;
    QLabel* _chipsLabel = nullptr;
    QWidget* _chips = nullptr;
    QHBoxLayout* _chipsLayout = nullptr;
    QWidget* _qrCard = nullptr;
    QLabel* _qrTitle = nullptr;
    QLabel* _qrImage = nullptr;
    QLabel* _pdfPath = nullptr;
    QStackedWidget* _bottom = nullptr;
    QPushButton* _saveButton = nullptr;
};
