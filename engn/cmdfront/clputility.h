// The steps that the utilities' handlers share (clputility.cpp): the front
// end's current drive and folder in the command's record and the back end's
// refusal of it, the questions, the report and the temporary message file.
#pragma once

#include <cstdint>
#include <string>

// The current drive and folder into the command's record, the refusal flag
// cleared: false when they could not be had or the command has no place
// for them.
bool clp_utility_capture_directory();
// The back end could not use the folder that was sent.
bool clp_utility_refused();
// The folder that was sent.
std::string clp_utility_folder();
// Message 1019 with `folder` without the announcement; a front-end failure
// (bit 8).
void clp_utility_refusal_report(const std::string& folder);
// The back end's question: its SQL message.
void clp_utility_print_question();
// The yes/no question of message 4028: 1 for yes, 2 for no.
uint32_t clp_utility_ask_yes_no();
// The three-way choice of message 5110: answers 2, 3 and 4 as the
// command's codes.
uint32_t clp_utility_ask_choice(uint32_t two, uint32_t three, uint32_t four);
// The report after a command with a temporary message file: the sqlca and
// the statement log when the back end's lines were shown while it worked,
// else the result report.
void clp_utility_message_file_report(int announce);
// Closes and deletes the temporary message file, when the command has one.
void clp_utility_remove_temporary_message_file();
