; KEYLATER.COM ticks C|X: stays resident and puts Ctrl-C (C) or the key x (X)
; into the BIOS keyboard buffer after the given number of timer ticks.
        org 100h
        jmp install
old_1c  dd 0
count   dw 0
key     dw 0
on_tick:
        pushf
        call far [cs:old_1c]
        cmp word [cs:count], 0
        je .done
        dec word [cs:count]
        jnz .done
        push ax
        push cx
        mov cx, [cs:key]
        mov ah, 05h
        int 16h
        pop cx
        pop ax
.done:  iret
install:
        mov si, 81h
        xor bx, bx
.blank: lodsb
        cmp al, ' '
        je .blank
.digit: cmp al, '0'
        jb .number
        cmp al, '9'
        ja .number
        sub al, '0'
        xor ah, ah
        xchg ax, bx
        mov cx, 10
        mul cx
        add bx, ax
        lodsb
        jmp .digit
.number:
        mov [count], bx
.find:  lodsb
        cmp al, ' '
        je .find
        mov word [key], 2E03h           ; Ctrl-C
        and al, 0DFh
        cmp al, 'C'
        je .hook
        mov word [key], 2D78h           ; x
.hook:  mov ax, 351Ch
        int 21h
        mov [old_1c], bx
        mov [old_1c + 2], es
        mov dx, on_tick
        mov ax, 251Ch
        int 21h
        mov dx, (install - $$ + 256 + 15) / 16
        mov ax, 3100h
        int 21h
