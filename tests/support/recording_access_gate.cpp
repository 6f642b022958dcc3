/*
 * Replaces the gate's two hooks and puts the former ones back on destruction, so nested recorders
 * must end in reverse order.
 */
#include "support/recording_access_gate.h"

RecordingAccessGate::RecordingAccessGate() {
    _previousReader = accessgate::setFlagReader([this](AccessFlag flag) {
        reads.append(flag);
        return answer ? answer(flag) : accessgate::readSettingsRow(flag);
    });
    _previousPresenter =
        accessgate::setRefusalPresenter([this](QObject*, const QString& text, int seconds) {
            // Both lists grow together, so refusals[i] was shown for refusalSeconds[i].
            refusals.append(text);
            refusalSeconds.append(seconds);
            if (onRefusal) {
                onRefusal(text, seconds);
            }
        });
}

RecordingAccessGate::~RecordingAccessGate() {
    accessgate::setFlagReader(std::move(_previousReader));
    accessgate::setRefusalPresenter(std::move(_previousPresenter));
}
