/*
 * Runs one speech session at a time and turns its callbacks into a status line, live words and a
 * single closing result. The constructor starts listening at once; initialize() reports whether
 * speech is available, and listen() then delivers partial and final results. All endings go
 * through closeWith(), except destruction while still open, which stops the speech without
 * emitting anything. Callbacks and delayed actions may arrive late, so they check a QPointer and
 * then _open before acting. The silence timeout is never removed from the scheduler; a changed
 * _silenceToken makes it do nothing.
 */
#include "screens/invoice/voice_listening_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/speech_recognition.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

namespace {

const QString kListening = QStringLiteral("در حال گوش دادن... بگویید:");
const QString kHeard = QStringLiteral("شنیده شد!");

}  // namespace

VoiceListeningDialog::VoiceListeningDialog(const QList<StoreProducts>& products,
                                           SpeechRecognition& speech, Scheduler schedule,
                                           QWidget* parent)
    : QDialog(parent), _speech(speech), _schedule(std::move(schedule)) {
    setObjectName(QStringLiteral("voiceListeningDialog"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    // The default timer is bound to the context widget, so Qt drops the pending action if that
    // widget is destroyed first.
    if (!_schedule) {
        _schedule = [](QWidget* context, int ms, std::function<void()> action) {
            QTimer::singleShot(ms, context, std::move(action));
        };
    }
    if (!products.isEmpty()) {
        // Shuffles a copy, leaving the caller's list in its order. At most three names are kept:
        // five products give three, two give two, none leaves the list empty and examples() falls
        // back to its fixed sentence.
        QList<StoreProducts> shuffled = products;
        std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
        for (int i = 0; i < shuffled.size() && i < 3; ++i) {
            _exampleNames << shuffled[i].name;
        }
    }
    const ThemeColors& c = AppTheme::current().colors;
    auto* column = new QVBoxLayout(this);
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("voiceStatus"));
    _status->setAlignment(Qt::AlignCenter);
    column->addWidget(_status);
    _mic = new QPushButton(this);
    _mic->setObjectName(QStringLiteral("voiceMic"));
    _mic->setIcon(materialIcon(QStringLiteral("mic"), IconStyle::Round, 40, c.primary));
    _mic->setIconSize(QSize(40, 40));
    _mic->setFixedSize(80, 80);
    connect(_mic, &QPushButton::clicked, this, &VoiceListeningDialog::_toggleListening);
    column->addWidget(_mic, 0, Qt::AlignCenter);
    _words = new QLabel(this);
    _words->setObjectName(QStringLiteral("voiceWords"));
    _words->setWordWrap(true);
    column->addWidget(_words);
    auto* guide =
        new QLabel(QStringLiteral("راهنمای گفتار\n") + examples(_exampleNames).join('\n'), this);
    guide->setObjectName(QStringLiteral("voiceGuide"));
    column->addWidget(guide);
    auto* cancel = new QPushButton(QStringLiteral("انصراف"), this);
    cancel->setObjectName(QStringLiteral("voiceCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { closeWith(std::nullopt); });
    column->addWidget(cancel);
    _statusText = QStringLiteral("در حال آماده‌سازی...");
    // The labels must exist before this and before _startListening(), because every status change
    // writes to both of them.
    _refresh();
    _startListening();
}

// _open is cleared before stop(), so a callback fired while stopping returns early instead of
// touching a dialog that is being destroyed.
VoiceListeningDialog::~VoiceListeningDialog() {
    if (_open) {
        _open = false;
        _cancelSilence();
        _speech.stop();
    }
}

// The number of names decides the lines. None gives one fixed example, one pairs the name with a
// generic word for the second product, two fill one sentence, and three add a second line for the
// last name.
QStringList VoiceListeningDialog::examples(const QStringList& names) {
    if (names.isEmpty()) {
        return {QStringLiteral("« ۳ تا آبمیوه و ۲ تا رب »")};
    }
    QStringList out{QStringLiteral("« ۳ تا ") + names[0] + QStringLiteral(" و ۲ تا ") +
                    (names.size() > 1 ? names[1] : QStringLiteral("محصول")) + QStringLiteral(" »")};
    if (names.size() > 2) {
        out << QStringLiteral("« ۵ عدد ") + names[2] + QStringLiteral(" »");
    }
    return out;
}

void VoiceListeningDialog::_refresh() {
    _status->setText(_statusText);
    _words->setText(_recognizedWords);
    _words->setVisible(!_recognizedWords.isEmpty());
}

void VoiceListeningDialog::_setStatus(const QString& text) {
    _statusText = text;
    _refresh();
}

// Also used for every retry from the microphone button, so it initializes the speech service again
// each time.
void VoiceListeningDialog::_startListening() {
    QPointer<VoiceListeningDialog> self(this);
    auto failed = [self](const QString& failure) {
        if (self && self->_open) {
            self->_setStatus(QStringLiteral("خطا: ") + failure);
        }
    };
    _speech.initialize(
        [self](const QString& message) {
            if (self)
                self->_onError(message);
        },
        [self](const QString& status) {
            if (self)
                self->_onStatus(status);
        },
        [self, failed](bool available) {
            if (!self || !self->_open) {
                return;
            }
            // _isListening is still false here, so the next tap on the microphone tries again.
            if (!available) {
                self->_setStatus(QStringLiteral("سرویس تشخیص صدا در دسترس نیست"));
                return;
            }
            // The state is reset before listen(), so the first result meets a clean one. Old words
            // have to go because the silence timeout closes the dialog only while _recognizedWords
            // is empty.
            self->_isListening = true;
            self->_recognizedWords.clear();
            self->_setStatus(kListening);
            self->_startSilenceTimer();
            self->_speech.listen(
                QStringLiteral("fa_IR"),
                [self](const SpeechRecognition::Result& result) {
                    if (!self || !self->_open) {
                        return;
                    }
                    // The first real words end the silence timeout; an empty partial result leaves
                    // it running.
                    if (!result.recognizedWords.isEmpty()) {
                        self->_cancelSilence();
                    }
                    self->_recognizedWords = result.recognizedWords;
                    self->_refresh();
                    if (result.finalResult) {
                        self->_isListening = false;
                        self->_setStatus(kHeard);
                        self->_cancelSilence();
                        const QString words = result.recognizedWords;
                        // The pause lets the user see the final words. It is shorter than the 1000
                        // ms wait in _onStatus(), so if both start together this one closes first
                        // and the other finds _open false. The words are captured by value, so
                        // later changes to _recognizedWords don't affect them.
                        self->_schedule(self, 600, [self, words] {
                            if (self && self->_open)
                                self->closeWith(words);
                        });
                    }
                },
                failed);
        },
        failed);
}

// Cancels the previous timeout by raising the token, then remembers the new value. From 0 the
// first start stores 1; when words arrive the token becomes 2, and the action that still holds 1
// no longer matches.
void VoiceListeningDialog::_startSilenceTimer() {
    _cancelSilence();
    const int token = _silenceToken;
    QPointer<VoiceListeningDialog> self(this);
    _schedule(this, kSilenceMs, [self, token] {
        if (self && self->_open && self->_silenceToken == token &&
            self->_recognizedWords.isEmpty()) {
            self->closeWith(std::nullopt);
        }
    });
}

// An error keeps the dialog open for another try. The timeout is cancelled so that it doesn't
// close the dialog while the user reads the message.
void VoiceListeningDialog::_onError(const QString& message) {
    if (!_open) {
        return;
    }
    _isListening = false;
    if (message == QLatin1String("error_speech_timeout")) {
        _setStatus(QStringLiteral("صدایی شنیده نشد. برای تلاش مجدد میکروفون را لمس کنید."));
    } else if (message == QLatin1String("error_no_match")) {
        _setStatus(QStringLiteral("کلامی تشخیص داده نشد. برای تلاش مجدد میکروفون را لمس کنید."));
    } else {
        _setStatus(QStringLiteral("خطا: برای تلاش مجدد میکروفون را لمس کنید."));
    }
    _cancelSilence();
}

// Statuses other than done and not listening are ignored. If nothing was heard, the dialog stays
// open and waits for a tap.
void VoiceListeningDialog::_onStatus(const QString& status) {
    if (!_open || (status != SpeechRecognition::statusDone &&
                   status != SpeechRecognition::statusNotListening)) {
        return;
    }
    _isListening = false;
    _setStatus(!_recognizedWords.isEmpty()
                   ? kHeard
                   : QStringLiteral("پایان گوش دادن. برای شروع مجدد میکروفون را لمس کنید."));
    _cancelSilence();
    QPointer<VoiceListeningDialog> self(this);
    _schedule(this, 1000, [self] {
        if (self && self->_open && !self->_recognizedWords.isEmpty()) {
            self->closeWith(std::nullopt);
        }
    });
}

void VoiceListeningDialog::_toggleListening() {
    if (_isListening) {
        _speech.stop();
        _cancelSilence();
        // stop() may call back before it returns, so _open is checked again. Setting the text
        // afterwards replaces whatever such a callback wrote.
        if (_open) {
            _isListening = false;
            _setStatus(QStringLiteral("متوقف شد. برای شروع مجدد میکروفون را لمس کنید."));
        }
        return;
    }
    _startListening();
}

// Only the first call has an effect, so closedWith is emitted at most once. _open is cleared
// before stop() to silence its callbacks, and _heard is stored before the signal so that slots can
// already read it. The dialog code is Rejected even when words were heard; the result is in
// heard() and the signal.
void VoiceListeningDialog::closeWith(const std::optional<QString>& text) {
    if (!_open) {
        return;
    }
    _open = false;
    _cancelSilence();
    _speech.stop();
    // An empty string counts as nothing heard.
    _heard = text && !text->isEmpty() ? text : std::nullopt;
    emit closedWith(_heard);
    // The qualified call reaches the base class; a plain reject() would come back to closeWith()
    // and leave the dialog visible.
    QDialog::reject();
}

void VoiceListeningDialog::reject() {
    closeWith(std::nullopt);
}
