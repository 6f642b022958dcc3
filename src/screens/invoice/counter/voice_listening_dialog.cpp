/*
 * Shows a speech entry overlay: a dimmed veil over the host window with a panel that holds the
 * microphone, the heard words and example phrases. Building the dialog starts recognition at once,
 * and the recogniser's callbacks then drive the status text, the words and the closing. Endings
 * meet in closeWith, which acts once by clearing _open; delayed and late callbacks test that flag
 * before they touch the dialog. The words leave either through the result handler, as soon as they
 * are final, or through the closedWith signal after a short pause. A silence timer closes the
 * dialog when nothing is heard.
 */
#include "screens/invoice/counter/voice_listening_dialog.h"

#include <QCloseEvent>
#include <QEasingCurve>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/speech_recognition.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

namespace {

const QString kListening = QStringLiteral("در حال گوش دادن... بگویید:");
const QString kHeard = QStringLiteral("شنیده شد!");
// Resting diameter of the button. Both the clickable widget in _onPulse and the painted disc in
// eventFilter are derived from it, so the two stay the same size.
constexpr int kMicSize = 76;
constexpr int kHaloSize = 120;  // room for the 100 px circle scaled by 1.25

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

}  // namespace

// Builds the widgets first, then starts the animations, and asks for speech last, because the
// recogniser's callbacks write to the labels and the microphone made here. An empty schedule is
// replaced by a timer; an empty onResult means the words are delivered by closedWith instead.
VoiceListeningDialog::VoiceListeningDialog(const QList<StoreProducts>& products,
                                           SpeechRecognition& speech, Scheduler schedule,
                                           QWidget* parent, ResultHandler onResult)
    : QWidget(parent),
      _speech(speech),
      _schedule(std::move(schedule)),
      _onResult(std::move(onResult)) {
    setObjectName(QStringLiteral("voiceListeningDialog"));
    setAccessibleName(QStringLiteral("بستن"));  // the veil: a tap closes
    setLayoutDirection(Qt::RightToLeft);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground, false);
    if (!_schedule) {
        _schedule = [](QWidget* context, int ms, std::function<void()> action) {
            // The context object ties the timer to the dialog: if it is destroyed first, Qt drops
            // the pending action.
            QTimer::singleShot(ms, context, std::move(action));
        };
    }
    // Up to three names are picked at random from a shuffled copy, so the caller's list keeps its
    // order. With no products the list stays empty and examples() falls back to a fixed phrase.
    if (!products.isEmpty()) {
        QList<StoreProducts> shuffled = products;
        std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
        for (int i = 0; i < shuffled.size() && i < 3; ++i) {
            _exampleNames << shuffled[i].name;
        }
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    _panel = new QFrame(this);
    _panel->setObjectName(QStringLiteral("voicePanel"));
    _panel->setMaximumWidth(460);
    _panel->setMinimumWidth(360);
    // The panel takes four parts of the width against one on each side, but stays between 360 and
    // 460 px.
    centre->addWidget(_panel, 4);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);

    auto* column = new QVBoxLayout(_panel);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(14);
    auto* handle = new QFrame(_panel);
    handle->setObjectName(QStringLiteral("voiceHandle"));
    handle->setFixedSize(50, 4);
    column->addWidget(handle, 0, Qt::AlignCenter);
    _status = new QLabel(_panel);
    _status->setObjectName(QStringLiteral("voiceStatus"));
    _status->setAlignment(Qt::AlignCenter);
    _status->setWordWrap(true);
    column->addWidget(_status);

    _micHalo = new QWidget(_panel);
    _micHalo->setObjectName(QStringLiteral("voiceMicHalo"));
    _micHalo->setFixedSize(kHaloSize, kHaloSize);
    // The halo and the bars are plain widgets without a paint method of their own; eventFilter
    // draws them.
    _micHalo->installEventFilter(this);
    _mic = new QPushButton(_micHalo);
    _mic->setObjectName(QStringLiteral("voiceMic"));
    _mic->setCursor(Qt::PointingHandCursor);
    _mic->setIcon(materialIcon(QStringLiteral("mic"), IconStyle::Round, 36, Qt::white));
    _mic->setIconSize(QSize(36, 36));
    _mic->setFlat(true);
    // The button shows only its icon. Its coloured disc is painted on the halo beneath, so any
    // background here would cover it.
    _mic->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(_mic, &QPushButton::clicked, this, &VoiceListeningDialog::_toggleListening);
    column->addWidget(_micHalo, 0, Qt::AlignCenter);

    _bars = new QWidget(_panel);
    _bars->setObjectName(QStringLiteral("voiceBars"));
    _bars->setFixedSize(60, 26);
    _bars->installEventFilter(this);
    column->addWidget(_bars, 0, Qt::AlignCenter);

    _words = new QLabel(_panel);
    _words->setObjectName(QStringLiteral("voiceWords"));
    _words->setAlignment(Qt::AlignCenter);
    _words->setWordWrap(true);
    column->addWidget(_words);

    auto* guide = new QFrame(_panel);
    guide->setObjectName(QStringLiteral("voiceGuide"));
    auto* guideColumn = new QVBoxLayout(guide);
    guideColumn->setContentsMargins(14, 10, 14, 12);
    guideColumn->setSpacing(6);
    auto* guideHead = new QHBoxLayout;
    auto* sparkle = new QLabel(guide);
    sparkle->setPixmap(materialPixmap(QStringLiteral("auto_awesome"), IconStyle::Round, 18,
                                      QColor(0xFF, 0xD5, 0x4F)));
    auto* guideTitle = new QLabel(QStringLiteral("راهنمای گفتار"), guide);
    guideTitle->setObjectName(QStringLiteral("voiceGuideTitle"));
    guideHead->addWidget(sparkle);
    guideHead->addWidget(guideTitle, 1);
    guideColumn->addLayout(guideHead);
    for (const QString& example : examples(_exampleNames)) {
        auto* line = new QLabel(example, guide);
        line->setObjectName(QStringLiteral("voiceExample"));
        line->setAlignment(Qt::AlignCenter);
        guideColumn->addWidget(line);
    }
    column->addWidget(guide);
    auto* cancelButton = new QPushButton(QStringLiteral("انصراف"), _panel);
    cancelButton->setObjectName(QStringLiteral("voiceCancel"));
    cancelButton->setFixedHeight(48);
    cancelButton->setCursor(Qt::PointingHandCursor);
    connect(cancelButton, &QPushButton::clicked, this, &VoiceListeningDialog::cancel);
    column->addWidget(cancelButton);

    // The pulse: 0 to 1 in a second and back, for as long as the dialog lives.
    _pulseController.setStartValue(0.0);
    _pulseController.setKeyValueAt(0.5, 1.0);
    _pulseController.setEndValue(0.0);
    _pulseController.setDuration(2000);
    _pulseController.setLoopCount(-1);
    connect(&_pulseController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { _onPulse(v.toDouble()); });
    _pulseController.start();
    _entrance.setStartValue(0.0);
    _entrance.setEndValue(1.0);
    _entrance.setDuration(250);
    // OutBack overshoots its end value before settling, which is why the veil is clamped to 0..1
    // below; an opacity above 1 would make the veil darker than intended for a moment.
    _entrance.setEasingCurve(QEasingCurve::OutBack);
    connect(&_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _veil = std::clamp(v.toDouble(), 0.0, 1.0);
        update();
    });
    _entrance.start();

    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
    _statusText = QStringLiteral("در حال آماده‌سازی...");
    // Places the button before the first animation tick: at rest it is 76 px wide and sits at (120
    // - 76) / 2 = 22 px inside the halo.
    _onPulse(0);
    _refresh();
    _startListening();
}

// Covers a dialog destroyed without being closed, for example along with its parent. The
// recogniser is stopped, but closedWith is not emitted. After closeWith has run _open is false and
// nothing is stopped twice.
VoiceListeningDialog::~VoiceListeningDialog() {
    if (_open) {
        _open = false;
        _cancelSilence();
        _speech.stop();
    }
}

// Closing the widget directly counts as giving up, so no text is reported. If closeWith has
// already run, the call does nothing.
void VoiceListeningDialog::closeEvent(QCloseEvent* event) {
    closeWith(std::nullopt);
    QWidget::closeEvent(event);
}

// Opens the dialog as a child of the context's top window, covering it fully. Without a context it
// becomes a window of its own. It deletes itself after closing, so callers that keep the pointer
// need a guarded one.
VoiceListeningDialog* VoiceListeningDialog::open(QWidget* context,
                                                 const QList<StoreProducts>& products,
                                                 SpeechRecognition& speech, Scheduler schedule,
                                                 ResultHandler onResult) {
    QWidget* host = context ? context->window() : nullptr;
    auto* dialog =
        new VoiceListeningDialog(products, speech, std::move(schedule), host, std::move(onResult));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (host) {
        dialog->setGeometry(host->rect());
        host->installEventFilter(dialog);  // follows the window's size
    }
    dialog->show();
    dialog->raise();
    // Focus is needed for Escape to arrive in keyPressEvent.
    dialog->setFocus();
    return dialog;
}

// Gives one or two phrases to say. The first uses names 0 and 1, with a general word in place of a
// missing second name; the second phrase appears only when there is a third name. So one name
// gives one line, and three names give two.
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

void VoiceListeningDialog::_restyle() {
    const ThemeColors& c = AppTheme::current().colors;
    // A dark panel in either theme: the microphone's glow reads on it.
    _panel->setStyleSheet(
        QStringLiteral(
            "#voicePanel { border-radius: 32px; border: 1px solid rgba(255,255,255,30);"
            " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2E2A45, stop:1 #17152A); "
            "}"
            "#voiceHandle { background: %1; border-radius: 2px; }"
            "#voiceWords { color: white; background: rgba(255,255,255,22); border-radius: 14px;"
            " padding: 10px; font-size: 15px; }"
            "#voiceGuide { background: rgba(255,255,255,14); border-radius: 16px; }"
            "#voiceGuideTitle { color: rgba(255,255,255,220); font-weight: bold; }"
            "#voiceExample { color: rgba(255,255,255,190); }"
            "#voiceCancel { color: white; background: rgba(255,255,255,26); border: none;"
            " border-radius: 14px; font-weight: bold; }"
            "#voiceCancel:hover { background: rgba(255,255,255,40); }")
            .arg(cssColor(c.primary)));
    // The status colour comes from the theme but is set in _refresh, not in the sheet above, so it
    // has to be renewed too.
    _refresh();
}

void VoiceListeningDialog::_onPulse(double value) {
    _pulse = value;
    const double eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(value);
    const double scale = _isListening ? 1.0 + 0.25 * eased : 1.0;
    const int size = int(std::lround(kMicSize * scale));
    _mic->setFixedSize(size, size);
    _mic->move((kHaloSize - size) / 2, (kHaloSize - size) / 2);
    _micHalo->update();
    _bars->update();
}

// Does two jobs: keeps the dialog as large as its parent, and paints the halo and the bars on
// their behalf. Returning true for their paint events ends the handling there; everything else
// goes on as usual.
bool VoiceListeningDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (event->type() == QEvent::Paint && (watched == _micHalo || watched == _bars)) {
        const QColor accent = AppTheme::current().colors.primary;
        QPainter p(static_cast<QWidget*>(watched));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (watched == _micHalo) {
            const QPointF centre(kHaloSize / 2.0, kHaloSize / 2.0);
            // Repeats the easing and scale of _onPulse, so that the painted disc grows in step
            // with the button above it.
            const double eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(_pulse);
            const double scale = _isListening ? 1.0 + 0.25 * eased : 1.0;
            if (_isListening) {
                // The glow follows the pulse.
                QRadialGradient glow(centre, 60 * scale);
                // The accent is even out to 60% of the radius, then fades to nothing at the edge.
                // Its opacity runs from 90 at the start of the pulse to 160 at its peak.
                glow.setColorAt(0.6, withAlpha(accent, int(90 + 70 * eased)));
                glow.setColorAt(1.0, withAlpha(accent, 0));
                p.setBrush(glow);
                p.drawEllipse(centre, 60 * scale, 60 * scale);
            }
            p.setBrush(
                withAlpha(_isListening ? accent : QColor(Qt::white), _isListening ? 70 : 26));
            p.drawEllipse(centre, 50 * scale, 50 * scale);
            // The button itself: coloured while listening, faint otherwise.
            p.setBrush(_isListening ? accent : withAlpha(QColor(Qt::white), 46));
            p.drawEllipse(centre, kMicSize / 2.0 * scale, kMicSize / 2.0 * scale);
        } else if (_isListening) {
            for (int i = 0; i < 5; ++i) {
                // Each bar is 7.2 to 24 px high and lags its neighbour by 1.5 radians, which makes
                // the row ripple. For the first bar at pulse 0 the sine is 0, so the height is 24
                // * 0.65 = 15.6 and the top lies at 5.2, centred in the 26 px strip.
                const double h =
                    24 * (0.3 + 0.7 * (0.5 + 0.5 * std::sin(2 * M_PI * _pulse + 1.5 * i)));
                p.setBrush(accent.lighter(130));
                p.drawRoundedRect(QRectF(4 + i * 11, (26 - h) / 2, 5, h), 2.5, 2.5);
            }
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void VoiceListeningDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A fully faded-in veil has opacity 128 of 255, about half black.
    p.fillRect(rect(), QColor(0, 0, 0, int(128 * _veil)));
}

void VoiceListeningDialog::mousePressEvent(QMouseEvent* event) {
    // The panel is a direct child, so its geometry and the event position share the same
    // coordinates. Presses that reach the dialog from inside the panel do not close it.
    if (!_panel->geometry().contains(event->position().toPoint())) {
        cancel();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VoiceListeningDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Brings the widgets in line with _statusText, _recognizedWords and _isListening. Code that
// changes one of these must call this, or _setStatus, afterwards for it to show.
void VoiceListeningDialog::_refresh() {
    const QColor accent = AppTheme::current().colors.primary;
    _status->setText(_statusText);
    _status->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: bold;")
                               .arg(_isListening ? cssColor(accent.lighter(150))
                                                 : QStringLiteral("rgba(255,255,255,150)")));
    _words->setText(_recognizedWords);
    _words->setVisible(!_recognizedWords.isEmpty());
    _bars->setVisible(_isListening);
    // Applies the current scale at once, so the button shrinks to its resting size as soon as
    // listening ends.
    _onPulse(_pulse);
}

void VoiceListeningDialog::_setStatus(const QString& text) {
    _statusText = text;
    _refresh();
}

// Prepares the recogniser and, once it reports itself available, begins to listen. It serves both
// the first start and each retry by the microphone. The callbacks hold a guarded pointer and test
// it first, since they can arrive after the dialog is gone.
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
            if (!available) {
                self->_setStatus(QStringLiteral("سرویس تشخیص صدا در دسترس نیست"));
                return;
            }
            self->_isListening = true;
            // Words from an earlier attempt must go: the silence timer closes the dialog only
            // while the words are empty.
            self->_recognizedWords.clear();
            self->_setStatus(kListening);
            // Started before listen(), so that it is already running if listen() reports a failure
            // or never answers.
            self->_startSilenceTimer();
            self->_speech.listen(
                QStringLiteral("fa_IR"),
                [self, onResult = self->_onResult](const SpeechRecognition::Result& result) {
                    if (!self || !self->_open) {
                        // A late final result still reaches a result handler.
                        if (onResult && result.finalResult) {
                            onResult(result.recognizedWords);
                        }
                        return;
                    }
                    // Partial results count as well: the first non-empty one ends the wait for
                    // speech.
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
                        // With a handler the words are handed over now, while "شنیده شد!" shows;
                        // the close then hands nothing over.
                        const bool handedOver = bool(onResult);
                        if (handedOver) {
                            onResult(words);
                            // The handler is outside code and may have led to the dialog's
                            // deletion, so the pointer is tested again before use.
                            if (!self) {
                                return;
                            }
                        }
                        // The pause leaves the heard message and the words readable for 600 ms
                        // before the dialog closes.
                        self->_schedule(self, 600, [self, words, handedOver] {
                            if (self && self->_open) {
                                self->closeWith(handedOver ? std::nullopt
                                                           : std::optional<QString>(words));
                            }
                        });
                    }
                },
                [self, failed, logOnly = bool(self->_onResult)](const QString& failure) {
                    // The order sheets do not wait for listening to start: its failure is only
                    // logged there, and the silence timer ends the dialog.
                    if (logOnly) {
                        qDebug() << "speech: listening failed:" << failure;
                        return;
                    }
                    failed(failure);
                });
        },
        failed);
}

// Closes the dialog after kSilenceMs if nothing was heard. The action compares the token taken
// here with the current one, so a timer that belongs to an earlier wait does nothing when it
// fires. Cancelling comes first because the token must be read after it.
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

// Ends listening but leaves the dialog open with a message that invites a retry. The two named
// codes get their own text; any other gets a general one, and the code itself is not shown.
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
    // Without this the silence timer could close the dialog while the user reads the message or is
    // about to try again.
    _cancelSilence();
}

// Reacts only to the two statuses that mean listening has ended. With words on show the dialog
// closes a second later; without them it stays open for another attempt.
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
    // This is longer than the 600 ms pause after a final result, so when both are pending and the
    // result came no later than the status, the close that carries the words runs first.
    _schedule(this, 1000, [self] {
        // The words are tested again when the time is up: a restart in between clears them, and
        // the new attempt must not be cut off by the old timer.
        if (self && self->_open && !self->_recognizedWords.isEmpty()) {
            self->closeWith(std::nullopt);
        }
    });
}

// The microphone button: stops while listening, otherwise starts again from initialize().
void VoiceListeningDialog::_toggleListening() {
    if (_isListening) {
        _speech.stop();
        _cancelSilence();
        // Set after stop(), so this text replaces any status reported during that call. The flag
        // is tested because the dialog may have been closed by then.
        if (_open) {
            _isListening = false;
            _setStatus(QStringLiteral("متوقف شد. برای شروع مجدد میکروفون را لمس کنید."));
        }
        return;
    }
    _startListening();
}

// Ends the dialog once; later calls return at once. Missing and empty text are treated alike and
// reported as no value.
void VoiceListeningDialog::closeWith(const std::optional<QString>& text) {
    if (!_open) {
        return;
    }
    // Cleared before stop(), so that an error or status reported while stopping is ignored and
    // cannot change the text or schedule another close.
    _open = false;
    _cancelSilence();
    _speech.stop();
    _heard = text && !text->isEmpty() ? text : std::nullopt;
    _pulseController.stop();
    // Sent before hiding and deletion, so receivers still find a live dialog with _heard already
    // set.
    emit closedWith(_heard);
    hide();
    // hide() does not trigger Qt's delete-on-close, so the attribute is honoured by hand. Deletion
    // is deferred because this may be running inside one of the dialog's own event handlers or
    // button signals.
    if (testAttribute(Qt::WA_DeleteOnClose)) {
        deleteLater();
    }
}
