// void QvTestSwitchMarked(void** save, void* to, long mark, long* seen)
// Fills the registers a call must keep (rbx, rbp, r12 to r15) with mark+1 to
// mark+6, switches with QvFiberSwitch, and once switched back writes what
// those registers then hold into seen[0..5].
#if defined(__x86_64__) && defined(__ELF__)
        .text
        .globl  QvTestSwitchMarked
        .hidden QvTestSwitchMarked
        .type   QvTestSwitchMarked, @function
        .p2align 4
QvTestSwitchMarked:
        .cfi_startproc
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
        pushq   %rcx
        .cfi_adjust_cfa_offset 8
        leaq    1(%rdx), %rbx
        leaq    2(%rdx), %rbp
        leaq    3(%rdx), %r12
        leaq    4(%rdx), %r13
        leaq    5(%rdx), %r14
        leaq    6(%rdx), %r15
        xorl    %edx, %edx
        callq   QvFiberSwitch
        popq    %rcx
        .cfi_adjust_cfa_offset -8
        movq    %rbx, 0(%rcx)
        movq    %rbp, 8(%rcx)
        movq    %r12, 16(%rcx)
        movq    %r13, 24(%rcx)
        movq    %r14, 32(%rcx)
        movq    %r15, 40(%rcx)
        popq    %r15
        .cfi_adjust_cfa_offset -8
        popq    %r14
        .cfi_adjust_cfa_offset -8
        popq    %r13
        .cfi_adjust_cfa_offset -8
        popq    %r12
        .cfi_adjust_cfa_offset -8
        popq    %rbx
        .cfi_adjust_cfa_offset -8
        popq    %rbp
        .cfi_adjust_cfa_offset -8
        ret
        .cfi_endproc
        .size   QvTestSwitchMarked, .-QvTestSwitchMarked
#endif

        .section .note.GNU-stack,"",@progbits
