// What became of each camera's fixed address, and the one message that tells them all.
// It says how many took their address, and which did not, each with why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "camera/camera_requests.h"
#include "utils/i18n.h"

enum class MoveOutcome {
    Confirmed,     // took the address and answers there with the row's login, naming it
    Moved,         // took the address; its confirmation was cancelled
    Refused,       // the camera answered no
    NoAnswer,      // the camera gave no HTTP answer
    Cancelled,     // cancelled before it answered: it may have moved
    NotSent,       // never asked: cancelled before its turn, or the camera in its way stayed
    NotConfirmed,  // took the address but does not answer there naming it
};

struct MoveReport {
    std::string address;  // where the camera was
    std::string target;
    MoveOutcome outcome;
    int64_t code = 0;  // the refusal's HTTP status
};

// The outcome of a camera's requests (the DNS server, when sent, then the address): the last
// answer decides; a cancelled camera that had not answered may have moved all the same.
MoveOutcome moveOutcome(const std::vector<corvexPacket>& answers, bool answered, bool cancelled);

// The interface view at the new address confirms the move: the login accepted and the camera
// naming the new address as its own.
bool confirmsAddress(const corvexPacket& view, const std::string& target);

bool tookAddress(MoveOutcome outcome);

// Why a camera did not take its address, for the report and the row's tooltip.
std::string moveReason(const MoveReport& report, Language language);

struct MoveSummary {
    std::string text;
    bool failed = false;  // some camera did not take its address: shown in red
};

// "Fixed address set on all 4 cameras." or "3 of 4 cameras took their fixed address. Not taken:
// 192.168.1.103 (refused, status 400)." In the installer's language for the screen, in the
// source text for the trace.
MoveSummary moveSummary(const std::vector<MoveReport>& reports, Language language = Language::Source);
