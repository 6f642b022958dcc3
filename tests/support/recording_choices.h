#pragma once

#include "components/choice_dialog.h"

#include <QList>
#include <QQueue>

// Answers the modal questions in a test's place while it lives: records each question and
// answers from `answers` (-1, a box closed without a choice, when it is empty).
class RecordingChoices {
public:
    RecordingChoices();
    ~RecordingChoices();
    RecordingChoices(const RecordingChoices&) = delete;
    RecordingChoices& operator=(const RecordingChoices&) = delete;

    QList<ChoiceQuestion> asked;
    QQueue<int> answers;
};
