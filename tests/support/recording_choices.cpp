/*
 * Installs an answerer that captures `this`; the destructor replaces it with an empty one, so the
 * lambda does not outlive the object.
 */
#include "support/recording_choices.h"

RecordingChoices::RecordingChoices() {
    setChoiceAnswerer([this](QWidget*, const ChoiceQuestion& question) {
        asked.append(question);
        return answers.isEmpty() ? -1 : answers.dequeue();
    });
}

RecordingChoices::~RecordingChoices() {
    setChoiceAnswerer({});
}
