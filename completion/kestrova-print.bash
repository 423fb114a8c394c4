# bash completion for kestrova-print: its options, label and printer files
# (.LBL, .PRN in any case) for the operands, CSV files after --merge, the
# page formats after --pages, the stocks (as --stocks lists them) after --stock,
# the print queues (as --queues lists them) after --queue and the barcode
# types (as --barcodes lists them) after --user-a and --user-b.

# Adds to COMPREPLY the files of the word being completed whose extension, in
# any case, is one of the arguments, and the directories to go into.
_kestrova_print_files()
{
    local file ext IFS=$'\n'
    for file in $(compgen -f -- "$cur"); do
        if [[ -d $file ]]; then
            COMPREPLY+=("$file")
            continue
        fi
        for ext; do
            if [[ ${file,,} == *."$ext" ]]; then
                COMPREPLY+=("$file")
                break
            fi
        done
    done
}

_kestrova_print()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev= word IFS=$'\n'
    COMPREPLY=()
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--merge=FILE" reaches us as three words: --merge, =, FILE.
    if [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == = ]]; then
        prev=$prev cur=
    fi
    case $prev in
        -o | --output | --from-text)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --merge)
            _kestrova_print_files csv
            return
            ;;
        --to-text)
            _kestrova_print_files lbl prn
            return
            ;;
        --pages)
            COMPREPLY=($(IFS=$' \n' compgen -W 'pdf png svg' -- "$cur"))
            return
            ;;
        --stock)
            COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" --stocks 2>/dev/null | cut -d ' ' -f 1)" -- "$cur"))
            return
            ;;
        --queue)
            COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" --queues 2>/dev/null | cut -d ' ' -f 1)" -- "$cur"))
            return
            ;;
        --user-a | --user-b)
            COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" --barcodes 2>/dev/null | cut -d ' ' -f 1)" -- "$cur"))
            return
            ;;
        --rows | --start | --count | --copies | --first | --dpi | --min-module)
            return
            ;;
    esac
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        if [[ $word == -- ]]; then
            _kestrova_print_files lbl prn
            return
        fi
    done
    if [[ $cur == -* ]]; then
        COMPREPLY=($(IFS=$' \n' compgen -W '-o --output --preview --rows --merge
            --header --follow --copies --same-number --start --count --to-text
            --from-text --pages --stock --stocks --queue --queues --first --fit --outlines --dpi
            --user-a --user-b --min-module --barcodes
            -h --help -V --version --' -- "$cur"))
        return
    fi
    _kestrova_print_files lbl prn
}
complete -o filenames -F _kestrova_print kestrova-print
