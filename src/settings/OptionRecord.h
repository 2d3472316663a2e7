#pragma once
// The options' fields of the settings file (records 1 to 6) and the option state, as the
// dialog's controls hold them: option buttons -1 when selected, check boxes 0/1, list
// positions 0-based with -1 for none, texts and colours as they are.

#include "OptionState.h"
#include "SettingsFile.h"

namespace settings {

// The state into the record's option fields; the custom colours too.
void OptionsToRecord(const OptionState &o, SettingsRecord &r);

// The record's option fields onto a state, the way the controls take them, in file order:
// a selected option button selects its choice and one not selected changes nothing; a list
// position the list does not have leaves it without a selection; a text box keeps at most
// 32767 characters. The custom colours come along.
OptionState OptionsFromRecord(const SettingsRecord &r, OptionState o);

} // namespace settings
