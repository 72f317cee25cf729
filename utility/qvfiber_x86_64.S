// The stack switch of the cooperative tasks on x86-64 (System V). A
// suspended stack holds, from its saved stack pointer up:
//   +0  MXCSR (4 bytes), +4 x87 control word (2 bytes), 2 bytes unused
//   +8  r15, r14, r13, r12, rbx, rbp
//   +56 the address to continue at
// Both sides of a switch use the same layout, so the unwind notes below
// stay true on the stack switched to.
#if defined(__x86_64__) && defined(__ELF__)

        .text

// The saved registers, pushed and popped in the layout above.
        .macro  SAVE_REGISTERS
        pushq   %rbp
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %rbp, 0
        pushq   %rbx
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %rbx, 0
        pushq   %r12
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r12, 0
        pushq   %r13
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r13, 0
        pushq   %r14
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r14, 0
        pushq   %r15
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r15, 0
        subq    $8, %rsp
        .cfi_adjust_cfa_offset 8
        .endm

        .macro  RESTORE_REGISTERS
        addq    $8, %rsp
        .cfi_adjust_cfa_offset -8
        popq    %r15
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r15
        popq    %r14
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r14
        popq    %r13
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r13
        popq    %r12
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r12
        popq    %rbx
        .cfi_adjust_cfa_offset -8
        .cfi_restore %rbx
        popq    %rbp
        .cfi_adjust_cfa_offset -8
        .cfi_restore %rbp
        .endm

// Switches from the running stack (its pointer to *%rdi) to the one at %rsi,
// each keeping its own control bits of MXCSR and the x87 control word, which
// are kept across calls.
        .macro  SWITCH_STACKS
        stmxcsr (%rsp)
        fnstcw  4(%rsp)
        movq    %rsp, (%rdi)
        movq    %rsi, %rsp
        ldmxcsr (%rsp)
        fldcw   4(%rsp)
        .endm

// void* QvFiberSwitch(void** save, void* to, void* data)
// Suspends the running stack (its pointer goes to *save), continues the one
// suspended at `to`, and answers the data given by whoever switches back.
        .globl  QvFiberSwitch
        .hidden QvFiberSwitch
        .type   QvFiberSwitch, @function
        .p2align 4
QvFiberSwitch:
        .cfi_startproc
        SAVE_REGISTERS
        SWITCH_STACKS
        RESTORE_REGISTERS
        movq    %rdx, %rax
        // An indirect jump, not a return: the return predictor holds the
        // calls of the stack left behind, so a return here would miss, and
        // every return the continued stack makes after it would miss too.
        popq    %rcx
        .cfi_adjust_cfa_offset -8
        .cfi_register %rip, %rcx
        jmpq    *%rcx
        .cfi_endproc
        .size   QvFiberSwitch, .-QvFiberSwitch

// void* QvFiberSwitchKnown(void** save, void* to, void* data, uint64_t control)
// As QvFiberSwitch, for a caller that knows its control words: control is
// MXCSR in the low half and the x87 control word above it (QvFiberControl).
        .globl  QvFiberSwitchKnown
        .hidden QvFiberSwitchKnown
        .type   QvFiberSwitchKnown, @function
        .p2align 4
QvFiberSwitchKnown:
        .cfi_startproc
        SAVE_REGISTERS
        .cfi_remember_state
        // The running side's control words are known (they cannot have
        // changed since the caller read them), so they are stored, not read:
        // reading them is what costs. The other side's are loaded only where
        // they differ; the MXCSR status flags are not kept across calls.
        movq    %rcx, (%rsp)
        movq    %rsp, (%rdi)
        movq    %rsi, %rsp
        movl    %ecx, %r8d
        xorl    (%rsp), %r8d
        testl   $0xFFC0, %r8d
        jnz     .Lknown_load
        shrq    $32, %rcx
        cmpw    4(%rsp), %cx
        jnz     .Lknown_load
.Lknown_loaded:
        RESTORE_REGISTERS
        movq    %rdx, %rax
        popq    %rcx
        .cfi_adjust_cfa_offset -8
        .cfi_register %rip, %rcx
        jmpq    *%rcx
.Lknown_load:
        .cfi_restore_state
        ldmxcsr (%rsp)
        fldcw   4(%rsp)
        jmp     .Lknown_loaded
        .cfi_endproc
        .size   QvFiberSwitchKnown, .-QvFiberSwitchKnown

// uint64_t QvFiberControl(void): MXCSR, and the x87 control word above it.
        .globl  QvFiberControl
        .hidden QvFiberControl
        .type   QvFiberControl, @function
        .p2align 4
QvFiberControl:
        .cfi_startproc
        stmxcsr -8(%rsp)
        fnstcw  -4(%rsp)
        movl    -8(%rsp), %eax
        movzwl  -4(%rsp), %edx
        shlq    $32, %rdx
        orq     %rdx, %rax
        ret
        .cfi_endproc
        .size   QvFiberControl, .-QvFiberControl

// void* QvFiberSwitchOnTop(void** save, void* to, void* data, void* (*fn)(void*))
// As QvFiberSwitch, but the continued stack first runs fn(data), as if its
// pending switch had called it: what fn answers is what that switch answers,
// and what fn throws comes out of that switch.
        .globl  QvFiberSwitchOnTop
        .hidden QvFiberSwitchOnTop
        .type   QvFiberSwitchOnTop, @function
        .p2align 4
QvFiberSwitchOnTop:
        .cfi_startproc
        SAVE_REGISTERS
        SWITCH_STACKS
        RESTORE_REGISTERS
        movq    %rdx, %rdi
        jmpq    *%rcx
        .cfi_endproc
        .size   QvFiberSwitchOnTop, .-QvFiberSwitchOnTop

// void* QvFiberMake(void* top, void (*entry)(void* data))
// Lays out a suspended stack below `top` that, when first switched to,
// calls entry with the data of that switch. entry must never return.
        .globl  QvFiberMake
        .hidden QvFiberMake
        .type   QvFiberMake, @function
        .p2align 4
QvFiberMake:
        .cfi_startproc
        movq    %rdi, %rax
        andq    $-16, %rax
        // 80 bytes: the 64 of a suspended stack, and the entry's call made
        // from a 16-byte boundary as the ABI wants.
        subq    $80, %rax
        stmxcsr (%rax)
        fnstcw  4(%rax)
        movw    $0, 6(%rax)
        movq    $0, 8(%rax)
        movq    $0, 16(%rax)
        movq    $0, 24(%rax)
        movq    $0, 32(%rax)
        movq    %rsi, 40(%rax)
        movq    $0, 48(%rax)
        leaq    QvFiberStart(%rip), %rcx
        movq    %rcx, 56(%rax)
        movq    $0, 64(%rax)
        movq    $0, 72(%rax)
        ret
        .cfi_endproc
        .size   QvFiberMake, .-QvFiberMake

// The first code on a new stack: rbx holds the entry, rax the data. Debuggers
// and unwinders stop here: there is no caller.
        .type   QvFiberStart, @function
        .p2align 4
QvFiberStart:
        .cfi_startproc
        .cfi_undefined %rip
        xorl    %ebp, %ebp
        movq    %rax, %rdi
        callq   *%rbx
        ud2
        .cfi_endproc
        .size   QvFiberStart, .-QvFiberStart

#endif

        .section .note.GNU-stack,"",@progbits
