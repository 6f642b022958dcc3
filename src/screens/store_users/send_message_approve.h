#pragma once

#include "services/http_client.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;

// The last step of a group SMS: what the send costs, and the button that posts the text and the
// phones to the server's queue. It closes on the server's check (sent or not) and stays open on a
// refusal or a failed request, so the user may try again; its close button always works.
class SendMessageApprove : public QWidget {
    Q_OBJECT
public:
    using Post = std::function<void(const QString& path, const FormFields& fields, QObject* context,
                                    HttpClient::Completion done)>;
    static Post defaultPost();

    SendMessageApprove(int parts, int recipientCount, const QString& message,
                       const QStringList& phones, Post post = defaultPost(),
                       QWidget* parent = nullptr);

    QPushButton* sendButton() const { return _send; }
    bool isSending() const { return _sending; }
    void send();

    // The request's form fields, in the order they are sent.
    static FormFields requestFields(const QStringList& phones, const QString& message);

private:
    void _onAnswer(const HttpAnswer& answer);
    void _setSending(bool sending);

    int _parts;
    int _recipientCount;
    QString _message;
    QStringList _phones;
    Post _post;
    bool _sending = false;
    QPushButton* _send = nullptr;
};
