# bash completion for kestrova: its options, and label and printer files
# (.LBL, .PRN in any case) and directories for the operands.

_kestrova()
{
    local cur=${COMP_WORDS[COMP_CWORD]} word file IFS=$'\n'
    COMPREPLY=()
    local options_ended=
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [[ $word == -- ]] && options_ended=1
    done
    if [[ -z $options_ended && $cur == -* ]]; then
        COMPREPLY=($(IFS=$' \n' compgen -W '-h --help -V --version --no-mouse --' -- "$cur"))
        return
    fi
    for file in $(compgen -f -- "$cur"); do
        if [[ -d $file || ${file,,} == *.lbl || ${file,,} == *.prn ]]; then
            COMPREPLY+=("$file")
        fi
    done
}
complete -o filenames -F _kestrova kestrova
