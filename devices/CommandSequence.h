#pragma once
// CCommandSequencer: the bookkeeping of a device's command sequences on its worker. A sequence stops
// at its first failed command and keeps that command's result (Failure); a sequence opened inside
// another shares it. A transfer sends 0x01 when it opens and 0x02 when it closes (while the link is
// open); transfers opened inside another share the outermost one.
//
// 0x02 has no argument on the wire: the frame carries no payload, and every close waits its 10 ms
// before it goes (CDeviceLink::EndTransfer), so "close with argument 1" and a plain close are the
// same frame.
//
// Worker only, but Failure may be read from any thread.

#include "link/DeviceLink.h"

#include <atomic>

class CCommandSequencer
{
public:
    explicit CCommandSequencer(CDeviceLink& link) : link_(link) {}
    CCommandSequencer(const CCommandSequencer&) = delete;
    CCommandSequencer& operator=(const CCommandSequencer&) = delete;

    // Records a command's result; false (and the sequence stops) when it or an earlier one failed.
    bool Check(int result)
    {
        if (result == kLinkOk)
            return failure_.load() == kLinkOk;
        int none = kLinkOk;
        failure_.compare_exchange_strong(none, result);
        return false;
    }
    // On a wireless link: the device answers there (0xAA); recorded as a failure when it does not.
    bool Online()
    {
        return Check(!link_.IsWireless() || link_.QueryWirelessOnline() ? kLinkOk : kLinkNotSent);
    }
    // The first failed command of the last sequence (a LinkResult), or kLinkOk.
    int Failure() const { return failure_.load(); }
    CDeviceLink& Link() { return link_; }

    class Sequence
    {
    public:
        explicit Sequence(CCommandSequencer& s) : s_(s)
        {
            if (s_.depth_++ == 0)
                s_.failure_ = kLinkOk;
        }
        ~Sequence() { --s_.depth_; }
        Sequence(const Sequence&) = delete;
        Sequence& operator=(const Sequence&) = delete;
        // False once a command of the sequence failed, or when the link is not open.
        bool Ok() const { return s_.Check(s_.link_.IsOpen() ? kLinkOk : kLinkNotSent); }

    private:
        CCommandSequencer& s_;
    };

    class Transfer
    {
    public:
        // askOnline: on a wireless link the device must answer before each of the two commands.
        explicit Transfer(CCommandSequencer& s, bool askOnline = false) : s_(s), askOnline_(askOnline)
        {
            if (s_.transferDepth_++ == 0 && (!askOnline_ || s_.Online()))
                s_.Check(s_.link_.BeginTransfer());
        }
        ~Transfer()
        {
            if (--s_.transferDepth_ == 0 && s_.link_.IsOpen() && (!askOnline_ || s_.Online()))
                s_.Check(s_.link_.EndTransfer());
        }
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;

    private:
        CCommandSequencer& s_;
        bool askOnline_;
    };

private:
    CDeviceLink& link_;
    int depth_ = 0;
    int transferDepth_ = 0;
    std::atomic<int> failure_{kLinkOk};
};
