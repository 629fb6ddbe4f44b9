-- The age at each assessment, in whole years: the indices, the follow-up comparison and the
-- statistics of an assessment use the age the person had then, not the age the person row holds
-- today. Every save of an assessment writes the person's age into it; the rows of earlier
-- versions get one from the dates: the person's age is taken as the age at the person's latest
-- assessment, and an earlier one is younger by the whole years between the two entry dates
-- (2023-06-01 to 2024-05-31 is no whole year). A row whose person has no age stays empty and the
-- readers fall back to the person's age. Rows that have an age already keep it, so the step can
-- run again.
alter table qavo_id add column if not exists nianl decimal(18,0);
-- The statistics find assessments by age: "i.nianl between ... or (i.nianl is null and the
-- person's age between ...)" reads both parts from here.
create index if not exists ix_qavo_id_nianl on qavo_id (nianl);
update qavo_id
set nianl = max(0, j.nianl - coalesce(
        cast(substr(l.latest, 1, 4) as integer) - cast(substr(qavo_id.lurrq, 1, 4) as integer)
            - (substr(l.latest, 6, 5) < substr(qavo_id.lurrq, 6, 5)),
        0))
from qavo_jbxx j, (select bianh, max(lurrq) as latest from qavo_id group by bianh) l
where qavo_id.nianl is null and j.nianl is not null
    and j.bianh = qavo_id.bianh and l.bianh = qavo_id.bianh;
